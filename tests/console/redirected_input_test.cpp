// The line editor reading redirected standard input: line ends, each byte
// with its key meaning, groups of 16 and the limit, the end of the input,
// what is drawn, and the screen shown before a read may wait.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/line_input/line_editor.h"
#include "console/line_input/line_end_filter.h"
#include "console/line_input/stream_input.h"
#include "support/console_rig.h"
#include "support/fake_devices.h"
#include "support/screen_text.h"

namespace {

using console::Console;
using console::WayOut;
using console::WayOutKind;
using support::FakeMachine;
using support::screenRow;

constexpr console::CallSite kSite{0x0A, 0x0123};

TEST(LineEndFilter, CrLfAndLfAreOneLineEnd) {
  struct FilterCase {
    std::string in;
    std::string out;
  };
  const std::vector<FilterCase> cases = {
      {"a\r\nb", "a\rb"},   {"a\nb", "a\rb"},
      {"a\rb", "a\rb"},     {"\r\r\n\n", "\r\r\r"},
      {"\n\r\n", "\r\r"},   {"\r\n\r\n", "\r\r"},
      {"x\n\r", "x\r\r"},   {"\r\n", "\r"},
      {"\n\n\n", "\r\r\r"}, {"", ""},
  };
  for (const FilterCase& t : cases) {
    SCOPED_TRACE(testing::PrintToString(t.in));
    support::FakeInput source(t.in);
    console::LineEndFilter filter(source);
    std::string out;
    while (const std::optional<console::Byte> b = filter.readByte())
      out.push_back(static_cast<char>(*b));
    EXPECT_EQ(out, t.out);
    EXPECT_FALSE(filter.readByte().has_value());
  }
}

// The pieces a stream hands on, each as its run, then "|" and the code of
// the key after it, or "|end"; the words that a read may wait are left out.
std::vector<std::string> piecesOf(console::StreamInput& input) {
  std::vector<std::string> pieces;
  for (bool mayWait = false;;) {
    const console::InputPiece piece = input.next(mayWait);
    mayWait = piece.mayWait;
    if (mayWait) continue;
    std::string shown(piece.run);
    shown += piece.key ? "|" + std::to_string(piece.key->code) : piece.ended ? "|end" : "";
    pieces.push_back(shown);
    if (piece.ended) return pieces;
  }
}

// Runs `check` on a stream of `bytes` read in blocks, then on one whose
// source gives a byte a read.
template <typename Check>
void inBlocksAndByteByByte(const std::string& bytes, const Check& check) {
  for (const bool byteByByte : {false, true}) {
    SCOPED_TRACE(testing::PrintToString(bytes) + (byteByByte ? " one by one" : " in a block"));
    support::FakeInput source(bytes);
    source.byteByByte = byteByByte;
    console::StreamInput input(&source);
    check(source, input);
  }
}

// A group on a stream always runs to 16 characters, or to a byte that types
// none, which comes as its key: whether the bytes are read in blocks, and the
// run handed on where it lies, or one by one.
TEST(StreamInput, HandsOnRunsOfSixteenAndTheKeyAfter) {
  struct Case {
    std::string in;
    std::vector<std::string> pieces;
  };
  const std::string fifteen(15, 'x');
  const std::vector<Case> cases = {
      {"123\n456\n", {"123|13", "456|13", "|end"}},
      {"abcd\r\nx\n", {"abcd|13", "x|13", "|end"}},
      {"ab\rcd", {"ab|13", "cd|end"}},
      {"\xff\x80 \x01\n", {"\xff\x80 \x01|13", "|end"}},
      {fifteen + "\n", {fifteen + "|13", "|end"}},
      {fifteen + "y\n", {fifteen + "y", "|13", "|end"}},
      {std::string(40, 'a') + "\r\n",
       {std::string(16, 'a'), std::string(16, 'a'), "aaaaaaaa|13", "|end"}},
      {"123", {"123|end"}},
      {"", {"|end"}},
      {"\n12\n", {"|13", "12|13", "|end"}},
      {"12\t3\n", {"12|9", "3|13", "|end"}},
      {"1\b23\n", {"1|8", "23|13", "|end"}},
      {"12\x03\n", {"12|3", "|13", "|end"}},
      {"12\x0b\n", {"12|11", "|13", "|end"}},
      // Eight bytes or more waiting: the bytes from 32 up, with every pattern
      // of their three high bits, type; of those below 32 only some do.
      {"\xe0\xc0\xa0\x80\x60\x40\x20\x7f\n9\n",
       {"\xe0\xc0\xa0\x80\x60\x40\x20\x7f|13", "9|13", "|end"}},
      {"\x01\x04\x0f\x10\x11\x13\x16\x17\x18\x19\x1a\n",
       {"\x01\x04\x0f\x10\x11\x13\x16\x17\x18\x19\x1a|13", "|end"}},
      {"abcdefgh\r\nz\n", {"abcdefgh|13", "z|13", "|end"}},
      {"abcdefg\n" + fifteen + "\n", {"abcdefg|13", fifteen + "|13", "|end"}},
      {"abc\x1f"
       "defgh\n",
       {"abc|31", "defgh|13", "|end"}},
      {"abcdefg\x0c"
       "h\n",
       {"abcdefg|12", "h|13", "|end"}},
      {std::string("\x00"
                   "bcdefgh\n",
                   9),
       {"|0", "bcdefgh|13", "|end"}},
  };
  for (const Case& t : cases) {
    inBlocksAndByteByByte(t.in, [&](support::FakeInput&, console::StreamInput& input) {
      EXPECT_EQ(piecesOf(input), t.pieces);
    });
  }
}

// What the stream has taken from its source after each piece, which is what
// a game that ends there leaves unread: a line feed after a carriage return
// is taken only with the next line, so the one that ends the last line read
// stays unread, whether the bytes are read in blocks or one by one.
TEST(StreamInput, TakesTheLineFeedOfALineEndWithTheNextLine) {
  struct Case {
    std::string in;
    std::vector<std::size_t> takenAfter;  // source bytes taken after each piece
  };
  const std::vector<Case> cases = {
      {"ab\r\ncd\r\n", {3, 7, 8}},
      {"ab\r\n\r\n", {3, 5, 6}},
      {"ab\r\r\nc\n", {3, 4, 7, 7}},
      {"ab\n\ncd\r", {3, 4, 7, 7}},
      {"\r\n" + std::string(16, 'x') + "\r\n", {1, 18, 19, 20}},
      {"ab\r\n", {3, 4}},
  };
  for (const Case& t : cases) {
    inBlocksAndByteByByte(t.in, [&](support::FakeInput& source, console::StreamInput& input) {
      std::vector<std::size_t> taken;
      for (bool mayWait = false, ended = false; !ended;) {
        const console::InputPiece piece = input.next(mayWait);
        mayWait = piece.mayWait;
        ended = piece.ended;
        if (!mayWait) taken.push_back(source.next);
      }
      EXPECT_EQ(taken, t.takenAfter);
    });
  }
}

// The end of the run is searched for eight bytes at a time: a line end is
// found at every place in a word and across words, and bytes that differ
// from 10 and 13 only in their high bit, or are neighbours of them, type
// their characters.
TEST(StreamInput, FindsTheLineEndWherever) {
  const std::string typing(
      "\x8a\x8d\xff\x20\x7f\xe0\xc0\xa0\x8a\x8d\x8e\x8c\x89\xa0\xe0\xff"
      "\x8a\x8d\xff\x20\x7f\xe0\xc0\xa0");
  for (std::size_t at = 0; at <= typing.size(); ++at) {
    for (const char* end : {"\r", "\n", "\r\n"}) {
      SCOPED_TRACE(testing::Message()
                   << "line end " << testing::PrintToString(end) << " at " << at);
      support::FakeInput source(typing.substr(0, at) + end + "z\n");
      console::StreamInput input(&source);
      std::vector<std::string> expected;
      if (at >= 16) expected.push_back(typing.substr(0, 16));
      expected.push_back(typing.substr(at >= 16 ? 16 : 0, at >= 16 ? at - 16 : at) + "|13");
      expected.insert(expected.end(), {"z|13", "|end"});
      EXPECT_EQ(piecesOf(input), expected);
    }
  }
}

// Standard input redirected, output on the screen.
struct StreamRig {
  explicit StreamRig(std::string bytes, bool outputIsStream = false)
      : assembly(redirected(machine, std::move(bytes), outputIsStream)),
        console(assembly.console) {}
  static FakeMachine& redirected(FakeMachine& machine, std::string bytes, bool outputIsStream) {
    machine.inputIsStream = true;
    machine.outputIsStream = outputIsStream;
    machine.input.bytes = std::move(bytes);
    return machine;
  }
  // Reads lines until the editor leaves; gives the lines and the way out.
  std::vector<std::string> readAll(WayOut& way) { return assembly.editLines(way, kSite); }
  long beeps() const { return machine.bells(); }

  FakeMachine machine;
  support::ConsoleRig assembly;
  Console& console;
};

TEST(RedirectedInput, BytesHaveTheirKeyMeanings) {
  struct ByteCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
    long beeps;
  };
  const std::vector<ByteCase> cases = {
      {"CR ends a line", "1234\r", {"1234"}, 0},
      {"LF ends a line", "1234\n5678\n", {"1234", "5678"}, 0},
      {"CR LF is one line end", "1234\r\n5678\r\n", {"1234", "5678"}, 0},
      {"empty lines", "12\n\n34\r\r\n", {"12", "", "34", ""}, 0},
      {"8 deletes backwards", "ab\bc\r", {"ac"}, 0},
      {"27 and 21 erase the line",
       "ab\x1b"
       "cd\x15"
       "e\r",
       {"e"},
       0},
      {"9 puts blanks", "\t1\r", {"        1"}, 0},
      {"29 back, 28 forward and a blank at the end",
       "ab\x1d\x1d"
       "c\x1c\x1c"
       "d\r",
       {"cb d"},
       0},
      {"0 and 7 beep and are not put",
       std::string("1\0"
                   "2\a\r",
                   5),
       {"12"},
       2},
      {"the typed control codes are put", "\x01\x1a\x7f\r", {"\x01\x1a\x7f"}, 0},
      {"a full line in groups", std::string(255, 'a') + "\r", {std::string(255, 'a')}, 0},
      {"a 16th group past the limit is dropped",
       std::string(256, 'a') + "\r",
       {std::string(240, 'a')},
       1},
      {"each dropped group beeps once", std::string(300, 'a') + "\r", {std::string(252, 'a')}, 3},
      {"a line without its end", "12", {}, 0},
      {"nothing at all", "", {}, 0},
  };
  for (const ByteCase& t : cases) {
    SCOPED_TRACE(t.name);
    StreamRig rig(t.bytes);
    WayOut way;
    EXPECT_EQ(rig.readAll(way), t.lines);
    EXPECT_EQ(rig.beeps(), t.beeps);
    EXPECT_EQ(way.kind, WayOutKind::fatalError);
    EXPECT_EQ(way.error, values::ErrorNumber::inputPastEndOfFile);
    EXPECT_EQ(way.site.segment, kSite.segment);
    EXPECT_EQ(way.site.offset, kSite.offset);
  }
}

// The bytes read before the end are put and drawn, and the cursor goes to
// the end of the line.
TEST(RedirectedInput, EndOfInputLeavesTheCursorAtTheEndOfTheLine) {
  struct EndCase {
    std::string bytes;
    std::string row;
    int column;
  };
  const std::vector<EndCase> cases = {
      {"abcd\x1d\x1d\x1d", "abcd", 5},
      {"abc", "abc", 4},
  };
  for (const EndCase& t : cases) {
    SCOPED_TRACE(testing::PrintToString(t.bytes));
    StreamRig rig(t.bytes);
    WayOut way;
    rig.readAll(way);
    EXPECT_EQ(way.error, values::ErrorNumber::inputPastEndOfFile);
    EXPECT_EQ(screenRow(rig.machine.screen, 1), t.row);
    EXPECT_EQ(rig.console.state().cursorColumn, t.column);
  }
}

TEST(RedirectedInput, Ctrl3Breaks) {
  StreamRig rig(
      "12\x1d\x03"
      "34\r");
  WayOut way;
  EXPECT_TRUE(rig.readAll(way).empty());
  EXPECT_EQ(way.kind, WayOutKind::breakKey);
  EXPECT_EQ(rig.console.state().cursorColumn, 3);
  EXPECT_EQ(rig.machine.input.next, 4u);  // nothing read past the break
}

TEST(RedirectedInput, DrawnOnTheScreenUnlessOutputIsRedirectedToo) {
  StreamRig shown("12\b3\r");
  WayOut way;
  shown.readAll(way);
  EXPECT_EQ(screenRow(shown.machine.screen, 1), "13");
  EXPECT_EQ(shown.machine.output.bytes, "");

  StreamRig silent("12\b3\r", true);
  silent.readAll(way);
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(screenRow(silent.machine.screen, row), "");
  EXPECT_FALSE(silent.machine.screen.cursor().visible);
  EXPECT_EQ(silent.machine.output.bytes, "13");
}

// Input that records how many frames the display had shown at each read.
struct FrameCountingInput : console::ByteInput {
  FrameCountingInput(std::string text, support::FakeDisplay& display)
      : bytes(std::move(text)), frames(display) {}
  std::optional<console::Byte> readByte() override {
    framesAtRead.push_back(frames.frames);
    if (next == bytes.size()) return std::nullopt;
    return static_cast<console::Byte>(bytes[next++]);
  }
  std::string bytes;
  std::size_t next = 0;
  support::FakeDisplay& frames;
  std::vector<int> framesAtRead;
};

// A read of a pipe may wait for its writer, so the screen is shown before
// the first byte of each group; the bytes of a group come without a frame.
TEST(RedirectedInput, ScreenIsShownBeforeEachGroup) {
  FakeMachine machine;
  FrameCountingInput in(std::string(20, 'x') + "\r", machine.display);
  machine.inputIsStream = true;
  console::Devices devices = machine.devices();
  devices.input = &in;
  support::ConsoleRig rig(devices);
  rig.console.putChar('?');
  EXPECT_EQ(rig.editLine(kSite), std::string(20, 'x'));
  std::vector<int> expected(16, 1);
  expected.insert(expected.end(), 5, 2);
  EXPECT_EQ(in.framesAtRead, expected);
}

// Input read from the system in blocks, as a pipe or a file is: the bytes of
// the current block are waiting. It counts every byte it lets be looked at,
// one by one or in a view of the waiting bytes.
struct CountingBlockInput : console::ByteInput {
  static constexpr std::size_t kBlock = 64 * 1024;
  explicit CountingBlockInput(std::string text) : bytes(std::move(text)) {}
  std::optional<console::Byte> readByte() override {
    if (next == filled) filled = std::min(bytes.size(), next + kBlock);
    if (next == filled) return std::nullopt;
    ++looked;
    return static_cast<console::Byte>(bytes[next++]);
  }
  std::string_view bytesWaiting() override {
    looked += filled - next;
    return std::string_view(bytes).substr(next, filled - next);
  }
  void skip(std::size_t count) override { next += count; }
  std::string bytes;
  std::size_t next = 0;
  std::size_t filled = 0;  // the end of the bytes read from the system so far
  std::size_t looked = 0;
};

// A long line is taken in groups of 16 that are dropped past the limit; the
// search for its end must not start again from the group's start each time.
TEST(RedirectedInput, LongLineBytesAreLookedAtAFewTimesEach) {
  constexpr std::size_t kMegabyte = 1 << 20;
  struct LongCase {
    const char* name;
    std::string bytes;
  };
  const std::vector<LongCase> cases = {
      {"LF", std::string(kMegabyte, 'a') + "\n12\n"},
      {"CR LF split by a block", std::string(kMegabyte - 1, 'a') + "\r\n12\r\n"},
      {"control bytes among the characters",
       [] {
         std::string line;
         while (line.size() < kMegabyte) line += "abc\x1d\tdef\b";
         return line + "\r12\r";
       }()},
  };
  for (const LongCase& t : cases) {
    SCOPED_TRACE(t.name);
    FakeMachine machine;
    machine.inputIsStream = true;
    machine.outputIsStream = true;
    CountingBlockInput in(t.bytes);
    console::Devices devices = machine.devices();
    devices.input = &in;
    support::ConsoleRig rig(devices);
    EXPECT_LE(rig.editLine(kSite).size(), 255u);
    EXPECT_EQ(rig.editLine(kSite), "12");
    EXPECT_LE(in.looked, 3 * t.bytes.find_first_of("\r\n"));
  }
}

}  // namespace
