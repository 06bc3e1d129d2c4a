/*
 * Checks the conversion between UTF-8 text and CP866 bytes in both directions. The static
 * assertions settle the compile-time literals while the file is being compiled; the tests then
 * compare the run-time functions with one table of the code page. Code 0 is handled apart, as it
 * shows as a blank and does not come back as itself.
 */
#include "values/cp866.h"

#include <gtest/gtest.h>

#include <string>

namespace values {
namespace {

using namespace values::literals;

// Every character of the code page but code 0, in byte order from 1 to 255.
constexpr char kCodePageFrom1[] =
    "☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"
    " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`"
    "abcdefghijklmnopqrstuvwxyz{|}~⌂"
    "АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдежзийклмноп"
    "░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
    "рстуфхцчшщъыьэюяЁёЄєЇїЎў°∙·√№¤■\u00A0";

constexpr auto kTitle = "Быки и коровы"_cp866;
// One byte per character: the 11 letters take two bytes each in UTF-8, so the source text is 24
// bytes long and the result 13.
static_assert(kTitle.size() == 13);
static_assert(kTitle.view() == "\x81\xEB\xAA\xA8 \xA8 \xAA\xAE\xE0\xAE\xA2\xEB");
static_assert(""_cp866.size() == 0);
static_assert("\r\n"_cp866.view() == "\r\n");
// A view taken straight from a literal points into storage that lasts the
// whole run: a constant could not hold a view into a temporary.
constexpr std::string_view kTitleView = "Быки и коровы"_cp866.view();
static_assert(kTitleView == kTitle.view());
// Equal literals must name the same object, not merely equal copies.
static_assert(&"Быки"_cp866 == &"Быки"_cp866);

std::string bytesFrom1To255() {
  std::string all;
  // The counter is an int because one byte wide it would wrap from 255 to 0 and the loop would not
  // end.
  for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
  return all;
}

TEST(Cp866, LiteralCoversTheWholeCodePageInByteOrder) {
  constexpr auto converted = Utf8Literal(kCodePageFrom1);
  // The operator is called by its name because the text comes from a named array, not from a
  // literal written in place.
  constexpr auto bytes = literals::operator""_cp866<converted>();
  EXPECT_EQ(bytes.view(), bytesFrom1To255());
}

TEST(Cp866, ScreenShowsEachByteAsItsCharacter) {
  EXPECT_EQ(cp866ToUtf8(bytesFrom1To255()), std::string(kCodePageFrom1));
  // The length is given because a view made from the bare literal would stop at the zero and be
  // empty.
  EXPECT_EQ(cp866ToUtf8(std::string_view("\0", 1)), " ");
  EXPECT_EQ(cp866ToUnicode(0xFF), U'\u00A0');
}

TEST(Cp866, EveryByteButZeroComesBackFromItsCharacter) {
  for (int b = 1; b < 256; ++b) {
    const auto byte = static_cast<Byte>(b);
    EXPECT_EQ(unicodeToCp866(cp866ToUnicode(byte)), byte) << "byte " << b;
  }
  // Code 0 shows as a blank, and a blank is typed as 32.
  EXPECT_EQ(unicodeToCp866(cp866ToUnicode(0)), Byte{32});
}

TEST(Cp866, AsciiControlCodesAreThemselves) {
  for (char32_t c = 0; c < 128; ++c) EXPECT_EQ(unicodeToCp866(c), static_cast<Byte>(c));
}

TEST(Cp866, CharactersOutsideTheCodePageHaveNoByte) {
  // U+0400 and U+0450 lie right before Ё and ё, which do have bytes, and the last value is one
  // past the end of Unicode.
  for (const char32_t c : {U'\u0080', U'\u00C0', U'\u0400', U'\u0450', U'\u20AC', U'\u2603',
                           U'\uFFFD', U'\U0001F600', char32_t{0x110000}}) {
    EXPECT_EQ(unicodeToCp866(c), std::nullopt) << "U+" << std::hex << static_cast<unsigned>(c);
  }
}

TEST(Cp866, GameTextsConvertToTheirBytes) {
  EXPECT_EQ("Быки"_cp866.view(), "\x81\xEB\xAA\xA8");
  EXPECT_EQ("Коровы: "_cp866.view(), "\x8A\xAE\xE0\xAE\xA2\xEB: ");
  EXPECT_EQ("ход"_cp866.view(), "\xE5\xAE\xA4");
  EXPECT_EQ("Ёё№"_cp866.view(), "\xF0\xF1\xFC");
}

TEST(Cp866, TextOfALiteralHoldsItsBytes) {
  const Text text = "Сдаюсь"_cp866.text();
  ASSERT_EQ(text.length(), 6);
  EXPECT_EQ(text.at(0), 0x91);
  EXPECT_EQ(utf8Of(text), "Сдаюсь");
}

}  // namespace
}  // namespace values
