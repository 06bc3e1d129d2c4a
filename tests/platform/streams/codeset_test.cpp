/*
 * Runs tables of single bytes through a codeset in both directions: show() turns a code page 866
 * byte into output text, and typed() turns an input byte into a code page 866 code or into
 * nothing. The remaining tests check how a codeset is chosen, from a name or from the locale, with
 * UTF-8 as the fallback.
 */
#include "platform/streams/codeset.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

namespace platform {
namespace {

// Code page 866 splits the small Russian letters around its box-drawing characters, so both edges
// are tested: 0xAF is п and the next letter, р, is 0xE0.
TEST(CodesetTest, Utf8ShowsTheScreenCharacters) {
  const struct {
    values::Byte byte;
    std::string shown;
  } cases[] = {
      {'A', "A"},  {0x80, "А"}, {0xAF, "п"},      {0xE0, "р"}, {0xF1, "ё"},
      {0xC4, "─"}, {0xDB, "█"}, {0x00, " "},      {0x01, "☺"}, {0x0D, "♪"},
      {0x1B, "←"}, {0x7F, "⌂"}, {0xFF, "\u00a0"},
  };
  const Codeset codeset = Codeset::utf8();
  EXPECT_TRUE(codeset.isUtf8());
  for (const auto& c : cases) {
    EXPECT_EQ(codeset.show(c.byte), c.shown) << "byte " << int{c.byte};
  }
}

TEST(CodesetTest, Koi8rShowsItsOwnBytesOrAQuestionMark) {
  const struct {
    values::Byte byte;
    std::string shown;
  } cases[] = {
      {'A', "A"},      // ASCII stays
      {0x80, "\xe1"},  // А
      {0xE0, "\xd2"},  // р
      {0xF1, "\xa3"},  // ё
      {0xC4, "\x80"},  // ─
      {0xB1, "\x91"},  // ▒
      {0x00, " "},     // code 0 shows as a blank
      {0x01, "?"},     // ☺: KOI8-R has no pictures
      {0x7F, "?"},     // ⌂
      {0xF2, "?"},     // Є
      {0xFC, "?"},     // №
  };
  const Codeset codeset = Codeset::fromName("KOI8-R");
  EXPECT_FALSE(codeset.isUtf8());
  for (const auto& c : cases) {
    EXPECT_EQ(codeset.show(c.byte), c.shown) << "byte " << int{c.byte};
  }
}

// For letters and lines this undoes show(): 0x80 is shown as 0xE1, and 0xE1 typed gives 0x80.
// Control codes differ: 0x01 is shown as "?" but typed as itself.
TEST(CodesetTest, Koi8rTypedBytesAreCodePage866Codes) {
  const struct {
    unsigned char typed;
    std::optional<values::Byte> code;
  } cases[] = {
      {'5', '5'},           {0x01, 0x01},  // ASCII and control codes stay
      {0xE1, 0x80},         {0xD2, 0xE0},  // А, р
      {0xB3, 0xF0},         {0x80, 0xC4},  // Ё, ─
      {0xBF, std::nullopt},                // ©, which code page 866 lacks
      {0x98, std::nullopt},                // ≤
  };
  const Codeset codeset = Codeset::fromName("KOI8-R");
  for (const auto& c : cases) {
    EXPECT_EQ(codeset.typed(c.typed), c.code) << "byte " << int{c.typed};
  }
}

TEST(CodesetTest, NamesThatMeanUtf8) {
  const struct {
    const char* name;
    bool utf8;
  } cases[] = {
      {"UTF-8", true},           {"utf8", true},    {"ANSI_X3.4-1968", true},
      {"NO-SUCH-CODESET", true},  // iconv cannot convert to it: UTF-8 is the best guess
      {"KOI8-R", false},         {"CP1251", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Codeset::fromName(c.name).isUtf8(), c.utf8) << c.name;
  }
}

TEST(CodesetTest, PlainLocaleIsUtf8) {
  const char* saved = getenv("LC_ALL");
  // Copied because setenv() may invalidate the pointer getenv() returned.
  const std::string old = saved ? saved : "";
  setenv("LC_ALL", "C", 1);
  const Codeset codeset = Codeset::fromLocale();
  // An LC_ALL that was unset must be unset again, since setting it to "" would leave a variable
  // that was not there before.
  if (saved) {
    setenv("LC_ALL", old.c_str(), 1);
  } else {
    unsetenv("LC_ALL");
  }
  EXPECT_TRUE(codeset.isUtf8());
  EXPECT_EQ(codeset.show(0x80), "А");
}

}  // namespace
}  // namespace platform
