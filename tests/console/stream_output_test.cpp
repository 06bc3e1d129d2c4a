// Console output into a redirected standard output, and the printer copy of
// screen output.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/way_out.h"
#include "support/fake_devices.h"
#include "support/screen_text.h"
#include "values/cp866.h"

namespace {

using console::Console;
using console::PrintEnding;
using support::FakeMachine;
using support::screenRows;
using namespace values::literals;

// Ten columns are fewer than one 14-column print zone, so on this machine a move to the next zone
// ends the line unless the column is still 1.
FakeMachine streamMachine() {
  FakeMachine machine(10, 4);
  machine.outputIsStream = true;
  return machine;
}

// The label and the number with its blank on either side take 8 bytes, so the stream stands at
// column 9 and six blanks lead to the next zone at column 15. CP866 has one byte for each letter,
// which keeps byte counts and columns equal. The screen and its cursor stay untouched.
TEST(StreamOutput, ScoreLineIsItsBytesAndCrLf) {
  FakeMachine machine;
  machine.outputIsStream = true;
  Console c(machine.devices());
  c.printText("Быки:"_cp866.text(), PrintEnding::noEnding);
  c.printNumber(2, PrintEnding::nextZone);
  c.printText("Коровы:"_cp866.text(), PrintEnding::noEnding);
  c.printNumber(1, PrintEnding::lineEnd);

  EXPECT_EQ(machine.output.bytes, std::string("Быки: 2       Коровы: 1 \r\n"_cp866.view()));
  EXPECT_EQ(c.state().streamColumn, 1);
  EXPECT_EQ(screenRows(machine.screen), std::vector<std::string>(25, ""));
  EXPECT_EQ(c.state().cursorColumn, 1);
}

// Bytes put from a stream column: what the stream gets and where it stands.
struct StreamCase {
  std::string bytes;
  int fromColumn;
  std::string written;
  int column;
};

// A tab is passed on as one byte but moves the column to the next stop: 8 gives 9, and 9 gives 17.
// The column stops at 255, so a tab from 250, whose stop would be 257, ends there. A lone line
// feed or carriage return becomes the pair; vertical tab and form feed go out as they are and
// reset the column. Other control bytes count as one column each.
TEST(StreamOutput, StreamColumnFollowsTheBytes) {
  const std::vector<StreamCase> cases = {
      {"abc", 1, "abc", 4},
      {"\t", 1, "\t", 9},
      {"\t", 8, "\t", 9},
      {"\t", 9, "\t", 17},
      {"\t", 250, "\t", 255},
      {"ab\n", 5, "ab\r\n", 1},
      {"ab\r", 5, "ab\r\n", 1},
      {"\v", 5, "\v", 1},
      {"\f", 5, "\f", 1},
      {"\a\x08\x1c", 5, "\a\x08\x1c", 8},
      {std::string(300, 'x'), 1, std::string(300, 'x'), 255},
  };
  for (const StreamCase& t : cases) {
    SCOPED_TRACE("from " + std::to_string(t.fromColumn) + ", " + std::to_string(t.bytes.size()) +
                 " bytes");
    FakeMachine machine = streamMachine();
    Console c(machine.devices());
    c.state().streamColumn = static_cast<std::uint8_t>(t.fromColumn);
    for (char ch : t.bytes) c.putChar(static_cast<console::Byte>(ch));
    EXPECT_EQ(machine.output.bytes, t.written);
    EXPECT_EQ(c.state().streamColumn, t.column);
  }
}

// A run is scanned eight bytes at a time for the bytes that end a line or
// move the column (9 to 13): it must give what the bytes one at a time give,
// wherever such a byte stands and beside bytes above 127.
TEST(StreamOutput, RunsGiveWhatTheirBytesGiveOneAtATime) {
  // The seed is fixed, so a failing round comes back on the next run with the same bytes.
  std::mt19937 random(1312);
  for (int round = 0; round < 3000; ++round) {
    std::string bytes(random() % 40, 'a');
    for (char& c : bytes) {
      const unsigned pick = random() % 8;
      // One byte in eight is drawn from 9 to 13 and two from the upper half. The rest may be
      // anything, including 9 to 13 again.
      c = static_cast<char>(pick == 0  ? 9 + random() % 5
                            : pick < 3 ? 128 + random() % 128
                                       : random() % 256);
    }
    // Every third round has no such byte left, so the scan must get through the whole run without
    // a stop. The comparison keeps bytes above 127 whether char is signed or not.
    if (round % 3 == 0)
      bytes.erase(
          std::remove_if(bytes.begin(), bytes.end(), [](char c) { return c >= 9 && c <= 13; }),
          bytes.end());
    FakeMachine byRun = streamMachine();
    FakeMachine byByte = streamMachine();
    Console run(byRun.devices());
    Console single(byByte.devices());
    run.putChars(bytes);
    for (char c : bytes) single.putChar(static_cast<console::Byte>(c));
    // The first mismatch ends the test, and the bytes are printed in escaped form because many are
    // unprintable.
    ASSERT_EQ(byRun.output.bytes, byByte.output.bytes) << testing::PrintToString(bytes);
    ASSERT_EQ(run.state().streamColumn, single.state().streamColumn)
        << testing::PrintToString(bytes);
  }
}

// Items after a run of bytes: the stream does not wrap, and the fit rule and
// the zones count from the stream column, even past the line width.
struct StreamItemCase {
  const char* name;
  // The column before the item is this count plus one, up to the limit of 255.
  int before;  // bytes already on the line
  std::string item;
  PrintEnding ending;
  std::string after;  // what follows the bytes already written
};

// With five bytes written, six more would need 11 columns, so a new line comes first; with four
// they end exactly at column 10. At column 1 an overlong item gets no line end before it, since a
// new line would gain nothing. The 300-byte case shows that the capped column still exceeds the
// width.
TEST(StreamOutput, FitRuleAndZonesUseTheStreamColumn) {
  const std::vector<StreamItemCase> cases = {
      {"an item longer than the line is written whole", 0, std::string(25, 'y'),
       PrintEnding::noEnding, std::string(25, 'y')},
      {"an item that does not fit starts a new line", 5, "abcdef", PrintEnding::noEnding,
       "\r\nabcdef"},
      {"an item that fits follows", 4, "abcdef", PrintEnding::noEnding, "abcdef"},
      {"past the width an empty item ends the line", 12, "", PrintEnding::noEnding, "\r\n"},
      {"no zone fits in ten columns", 1, "", PrintEnding::nextZone, "\r\n"},
      {"a zone ending at column 1 does nothing", 0, "", PrintEnding::nextZone, ""},
      {"a column past 255 still counts as past the width", 300, "", PrintEnding::nextZone, "\r\n"},
  };
  for (const StreamItemCase& t : cases) {
    SCOPED_TRACE(t.name);
    FakeMachine machine = streamMachine();
    Console c(machine.devices());
    const std::string before(static_cast<size_t>(t.before), '.');
    for (char ch : before) c.putChar(static_cast<console::Byte>(ch));
    c.printText(values::Text(t.item), t.ending);
    EXPECT_EQ(machine.output.bytes, before + t.after);
  }
}

// Zones start at columns 1, 15, 29, 43 and 57. After 55 dots the column is 56, so one blank
// reaches the next zone. The 'z' leaves column 58, and there the line ends instead of being filled
// up to column 71.
TEST(StreamOutput, ZoneBlanksOnAWideLine) {
  FakeMachine machine;
  machine.outputIsStream = true;
  Console c(machine.devices());
  c.printText(values::Text(std::string(55, '.')), PrintEnding::nextZone);
  c.printText(values::Text(std::string_view("z")), PrintEnding::nextZone);
  EXPECT_EQ(machine.output.bytes, std::string(55, '.') + " z\r\n");
}

// Into a redirected output the bell is its byte; on the terminal the
// display rings it, and without a display (no terminal) it is the byte.
TEST(StreamOutput, BeepWritesTheBellAndKeepsTheColumn) {
  const struct {
    bool stream;
    bool terminal;
    const char* bytes;
    int rings;
  } cases[] = {
      {true, true, "\a", 0}, {true, false, "\a", 0}, {false, true, "", 1}, {false, false, "\a", 0}};
  for (const auto& t : cases) {
    SCOPED_TRACE(std::string(t.stream ? "stream" : "screen") +
                 (t.terminal ? ", terminal" : ", no terminal"));
    FakeMachine machine(10, 4);
    machine.outputIsStream = t.stream;
    machine.hasTerminal = t.terminal;
    Console c(machine.devices());
    // beep leaves this column as it is, whereas the same byte sent through putChar advances it by
    // one.
    c.state().streamColumn = 6;
    c.beep();
    EXPECT_EQ(machine.output.bytes, t.bytes);
    EXPECT_EQ(machine.display.rings, t.rings);
    EXPECT_EQ(c.state().streamColumn, 6);
  }
}

// The printer gets the bytes as sent, not the screen's layout: the wrap after ten characters adds
// no line end, and the tab stays a tab where the screen shows blanks. The line end that replaces
// the missing zone is copied. Echo through putCharOnScreen is not, so 'e' appears on the screen
// alone.
TEST(StreamOutput, PrinterGetsACopyOfScreenOutput) {
  FakeMachine machine(10, 4);
  Console c(machine.devices());
  c.state().printerEcho = true;
  c.printText(values::Text(std::string_view("abcdefghijkl")), PrintEnding::nextZone);
  c.printText(values::Text(std::string_view("x\ty")), PrintEnding::lineEnd);
  c.putCharOnScreen('e');

  EXPECT_EQ(machine.printer.bytes, "abcdefghijkl\r\nx\ty\r\n");
  EXPECT_EQ(screenRows(machine.screen), (std::vector<std::string>{"kl", "x       y", "e", ""}));
}

// The echo flag stays set, but it has no effect while output goes to a stream.
TEST(StreamOutput, PrinterCopyIsOffInStreamOutput) {
  FakeMachine machine = streamMachine();
  Console c(machine.devices());
  c.state().printerEcho = true;
  c.printText(values::Text(std::string_view("ab")), PrintEnding::lineEnd);
  EXPECT_EQ(machine.output.bytes, "ab\r\n");
  EXPECT_EQ(machine.printer.bytes, "");
}

// putCharOnScreen bypasses the redirection: the digit and the new row appear on the screen model,
// and the stream column does not move.
TEST(StreamOutput, EditorEchoGoesToTheScreenOnly) {
  FakeMachine machine = streamMachine();
  Console c(machine.devices());
  c.state().printerEcho = true;
  c.putCharOnScreen('1');
  c.putCharOnScreen(13);
  EXPECT_EQ(machine.output.bytes, "");
  EXPECT_EQ(machine.printer.bytes, "");
  EXPECT_EQ(support::screenRow(machine.screen, 1), "1");
  EXPECT_EQ(c.state().cursorRow, 2);
  EXPECT_EQ(c.state().streamColumn, 1);
}

// An absent printer must end in the same error as one that fails, so a null device pointer is a
// supported input while the echo is on.
TEST(StreamOutput, FailedPrinterWriteIsDeviceIoError) {
  for (bool missing : {false, true}) {
    FakeMachine machine(10, 4);
    machine.printer.failing = true;
    console::Devices devices = machine.devices();
    // The pointer has to be cleared before the console is built from these devices.
    if (missing) devices.printer = nullptr;
    Console c(devices);
    c.state().printerEcho = true;
    try {
      c.putChar('a');
      ADD_FAILURE() << "the write did not fail";
    } catch (const console::WayOut& way) {
      EXPECT_EQ(way.kind, console::WayOutKind::fatalError);
      EXPECT_EQ(way.error, values::ErrorNumber::deviceIoError);
    }
    // The cell is still blank, so the printer is written before the screen: a failed copy leaves
    // no character behind.
    EXPECT_EQ(machine.screen.cell(1, 1).character, ' ');
  }
}

}  // namespace
