// The redirected streams in a codeset of the user's choice: code page 866
// inside, the codeset's characters outside, control bytes as they are.

#include "platform/streams/standard_streams.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "support/fake_devices.h"
#include "values/cp866.h"

namespace platform {
namespace {

using namespace values::literals;

// Code page 866 texts, held in constants: clang 14 crashes on a _cp866
// literal inside a table's initializer.
constexpr auto kScore = "Быки: 2"_cp866;
constexpr auto kHedgehog = "Ёж\r\n"_cp866;
constexpr auto kYou = "Вы 1"_cp866;
constexpr auto kLetters = "12йЁ34\r\n"_cp866;
constexpr auto kLetterAndEnter = "й\r"_cp866;
constexpr auto kHello = "Привет"_cp866;

std::string bytesOf(std::string_view view) {
  return std::string(view);
}

StreamCodeset codesetNamed(const char* name) {
  std::optional<StreamCodeset> codeset = StreamCodeset::named(name);
  if (!codeset) throw std::runtime_error(std::string("no codeset ") + name);
  return std::move(*codeset);
}

TEST(CodesetStreamsTest, NamesTheStreamsCanUse) {
  const struct {
    const char* name;
    bool usable;
  } cases[] = {
      {"UTF-8", true},   {"utf8", true},   {"KOI8-R", true},   {"ASCII", true},
      {"GB18030", true}, {"", false},      {"NO-SUCH", false}, {"UTF-16", false},
      {"UCS-4", false},  {"UTF-7", false}, {"IBM037", false},  {"ISO-2022-JP", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StreamCodeset::named(c.name).has_value(), c.usable) << "codeset " << c.name;
  }
}

TEST(CodesetStreamsTest, OutputConvertsTextAndKeepsControlBytes) {
  const struct {
    const char* codeset;
    std::string cp866;
    std::string written;
  } cases[] = {
      {"UTF-8", bytesOf(kScore.view()), "Быки: 2"},
      {"UTF-8", std::string("\r\n\a\x01\x7f\x00\x1b", 7), std::string("\r\n\a\x01\x7f\x00\x1b", 7)},
      {"UTF-8", "\xC4\xFF", "─\u00a0"},
      {"KOI8-R", bytesOf(kHedgehog.view()), "\xb3\xd6\r\n"},
      {"ASCII", bytesOf(kYou.view()), "?? 1"},
  };
  for (const auto& c : cases) {
    const StreamCodeset codeset = codesetNamed(c.codeset);
    support::FakeOutput target;
    CodesetOutput output(target, codeset);
    output.write(c.cp866);
    output.flush();
    EXPECT_EQ(target.bytes, c.written) << c.codeset << " " << testing::PrintToString(c.cp866);
    EXPECT_EQ(target.flushes, 1);
  }
}

std::string readAll(console::ByteInput& input) {
  std::string bytes;
  while (const std::optional<console::Byte> b = input.readByte()) bytes.push_back(char(*b));
  return bytes;
}

TEST(CodesetStreamsTest, InputReadsCharactersAsCodePage866Bytes) {
  const struct {
    const char* codeset;
    std::string input;
    std::string cp866;
  } cases[] = {
      {"UTF-8", "12йЁ34\r\n", bytesOf(kLetters.view())},
      // Control bytes stay; the pictures of control codes are not those codes.
      {"UTF-8", std::string("\x03\x08\x1b\x00\a", 5), std::string("\x03\x08\x1b\x00\a", 5)},
      {"UTF-8", "♪☺⌂1",
       std::string("\0\0\0"
                   "1",
                   4)},
      // A character code page 866 lacks, and bytes that are no character.
      {"UTF-8",
       "€1\xff"
       "2\x80"
       "3",
       std::string("\0"
                   "1\0"
                   "2\0"
                   "3",
                   6)},
      // A character cut short by a control byte, or by the end of the input.
      {"UTF-8", "\xd0\r\xe2\x99", std::string("\0\r\0", 3)},
      {"UTF-8",
       "\xd0"
       "A",
       std::string("\0"
                   "A",
                   2)},
      {"KOI8-R", "\xe1\xd6\xbf", std::string("\x80\xa6\x00", 3)},
      // A character of two bytes and one of four: й, Ў.
      {"GB18030",
       "\xa7\xdb"
       "1\x81\x30\xd2\x37",
       std::string("\xa9"
                   "1\xf6")},
  };
  for (const auto& c : cases) {
    const StreamCodeset codeset = codesetNamed(c.codeset);
    support::FakeInput source(c.input);
    CodesetInput input(source, codeset);
    EXPECT_EQ(readAll(input), c.cp866) << c.codeset << " " << testing::PrintToString(c.input);
    EXPECT_EQ(input.heldBytes(), 0u);
  }
}

// A value from the environment in the codeset, such as NO87's, is written
// back out as it came in; what code page 866 cannot hold becomes "?".
TEST(CodesetStreamsTest, TextOfAValueRoundTrips) {
  const StreamCodeset codeset = codesetNamed("UTF-8");
  const std::string text = codeset.textOf("Привет ♪€\xd0\x01");
  EXPECT_EQ(text, bytesOf(kHello.view()) + " ???\x01");
  support::FakeOutput target;
  CodesetOutput(target, codeset).write(text);
  EXPECT_EQ(target.bytes, "Привет ???\x01");
}

// A file of the bytes given, open for reading from its start.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::string& bytes) {
    char path[] = "/tmp/codeset_streams_XXXXXX";
    fd_ = mkstemp(path);
    unlink(path);
    if (fd_ < 0 || write(fd_, bytes.data(), bytes.size()) != ssize_t(bytes.size())) {
      throw std::runtime_error("cannot write a temporary file");
    }
    lseek(fd_, 0, SEEK_SET);
  }
  ~TemporaryFile() { close(fd_); }
  int fd() const { return fd_; }
  off_t position() const { return lseek(fd_, 0, SEEK_CUR); }

 private:
  int fd_ = -1;
};

// The file is read in blocks of 4096 bytes: the letter after 4095 ASCII bytes
// has its first byte in one block and its second in the next.
TEST(CodesetStreamsTest, CharacterSplitAcrossTwoReadsIsWhole) {
  const StreamCodeset codeset = codesetNamed("UTF-8");
  const std::string filler(4095, 'x');
  const TemporaryFile file(filler + "й\r");
  platform::Waiter waiter;
  FdInput source(file.fd(), waiter);
  CodesetInput input(source, codeset);
  EXPECT_EQ(readAll(input), filler + bytesOf(kLetterAndEnter.view()));
}

// What is given back counts the file's bytes, not the code page 866 bytes
// they were read as, and includes a byte held after a character cut short.
TEST(CodesetStreamsTest, GivesBackTheInputBytesNotUsed) {
  const struct {
    std::string bytes;
    int reads;
    off_t position;
  } cases[] = {
      {"йй\r\nrest", 3, 5},  // after the carriage return, at its line feed
      {"\xd0"
       "A\r\n",
       1, 1},  // the A was taken to end the cut character
  };
  const StreamCodeset codeset = codesetNamed("UTF-8");
  for (const auto& c : cases) {
    const TemporaryFile file(c.bytes);
    platform::Waiter waiter;
    FdInput source(file.fd(), waiter);
    CodesetInput input(source, codeset);
    for (int i = 0; i < c.reads; ++i) ASSERT_TRUE(input.readByte().has_value());
    source.giveBack(input.heldBytes());
    EXPECT_EQ(file.position(), c.position) << testing::PrintToString(c.bytes);
  }
}

}  // namespace
}  // namespace platform
