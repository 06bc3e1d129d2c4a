// Byte output onto the screen model: control bytes, printable bytes, the
// one-step run write, the system's own text output and the visible cursor.

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "console/console.h"
#include "support/fake_devices.h"
#include "support/screen_text.h"

namespace {

using console::Console;
using console::PrintEnding;
using support::FakeMachine;
using support::screenRow;
using support::screenRows;

using console::Position;
using support::cursorOf;

// Writes every cell, the last row included, so that a blank put by the code under test differs
// from an untouched cell. The row helpers return text without trailing blanks, so on a dotted
// screen a shorter row means that its end was blanked.
void fillWithDots(console::Screen& screen) {
  for (int row = 1; row <= screen.rows(); ++row) {
    screen.writeRun(row, 1, std::string(static_cast<size_t>(screen.width()), '.'), 7);
  }
}

// A cursor byte from a position on a 16 x 5 screen (window rows 1 to 4).
struct MoveCase {
  // The column may be one past the width: 17 on this 16-column screen is the position after a full
  // row, before the wrap has happened.
  console::Byte byte;
  Position from;
  Position to;
};

// A move right from column 16 or from 17 gives column 1 of the next row, but in row 4, the last
// window row, it stays and nothing scrolls. A move left from 17 gives 16, from column 1 the end of
// the row above. Up and down leave the cursor alone at the window's edges and in row 5. Bytes 10
// and 13 both start a new row, one row down even from column 17.
TEST(ScreenOutput, CursorControlBytesMoveWithoutWriting) {
  const std::vector<MoveCase> cases = {
      {28, {1, 5}, {1, 6}},   {28, {1, 16}, {2, 1}}, {28, {1, 17}, {2, 1}}, {28, {4, 16}, {4, 16}},
      {28, {5, 16}, {5, 16}}, {29, {2, 5}, {2, 4}},  {29, {2, 1}, {1, 16}}, {29, {1, 1}, {1, 1}},
      {29, {1, 17}, {1, 16}}, {30, {2, 3}, {1, 3}},  {30, {1, 3}, {1, 3}},  {30, {5, 3}, {5, 3}},
      {31, {2, 3}, {3, 3}},   {31, {4, 3}, {4, 3}},  {31, {5, 3}, {5, 3}},  {11, {3, 7}, {1, 1}},
      {10, {2, 5}, {3, 1}},   {13, {2, 5}, {3, 1}},  {13, {2, 17}, {3, 1}}, {7, {2, 5}, {2, 5}},
  };
  for (const MoveCase& t : cases) {
    SCOPED_TRACE("byte " + std::to_string(t.byte) + " from " + std::to_string(t.from.row) + "," +
                 std::to_string(t.from.column));
    FakeMachine machine(16, 5);
    fillWithDots(machine.screen);
    // The rows are compared as a whole afterwards, so a stray blank or a scroll fails the case
    // even when the cursor ends in the right place.
    const std::vector<std::string> before = screenRows(machine.screen);
    Console c(machine.devices());
    c.state().cursorRow = static_cast<std::uint8_t>(t.from.row);
    c.state().cursorColumn = static_cast<std::uint8_t>(t.from.column);
    c.putChar(t.byte);
    EXPECT_EQ(cursorOf(c), t.to);
    EXPECT_EQ(screenRows(machine.screen), before);
    EXPECT_EQ(machine.output.bytes, "");
    EXPECT_EQ(machine.display.rings, t.byte == 7 ? 1 : 0) << "the terminal's bell";
  }
}

TEST(ScreenOutput, EveryOtherByteIsWrittenIntoACell) {
  // Bytes 0, 8, 27, 127 and 255 are not in this set: they go into a cell as characters and advance
  // the cursor by one.
  const std::set<int> controls = {7, 9, 10, 11, 12, 13, 28, 29, 30, 31};
  for (int b = 0; b < 256; ++b) {
    if (controls.count(b) != 0) continue;
    FakeMachine machine(16, 5);
    Console c(machine.devices());
    c.state().cursorRow = 2;
    c.state().cursorColumn = 5;
    // The attribute differs from the usual 7, so the cell check also shows that output takes its
    // attribute from the console state.
    c.state().textAttribute = 0x1E;
    c.putChar(static_cast<console::Byte>(b));
    EXPECT_EQ(machine.screen.cell(2, 5), (console::Cell{static_cast<console::Byte>(b), 0x1E}))
        << "byte " << b;
    EXPECT_EQ(cursorOf(c), (Position{2, 6})) << "byte " << b;
  }
}

// A tab writes at least one blank and stops at the next of columns 1, 9, 17.
struct TabCase {
  int width;
  Position from;
  Position to;
  std::vector<std::string> rows;  // rows 1 and 2 afterwards
};

// Blanks continue across a row end if the stop lies beyond it: at width 12 from column 9 they fill
// columns 9 to 12, then 1 to 8 of row 2, and stop at column 9. At width 5 a row has no column 9,
// so they end with the row and the cursor waits at column 6. A tab from such a waiting position
// wraps first and blanks the next row.
TEST(ScreenOutput, TabWritesBlanksToTheNextStop) {
  const std::vector<TabCase> cases = {
      {16, {1, 1}, {1, 9}, {"        ........", "................"}},
      {16, {1, 8}, {1, 9}, {"....... ........", "................"}},
      {16, {1, 9}, {1, 17}, {"........", "................"}},
      {16, {1, 17}, {2, 9}, {"................", "        ........"}},
      {12, {1, 9}, {2, 9}, {"........", "        ...."}},
      {5, {1, 2}, {1, 6}, {".", "....."}},
      {5, {1, 6}, {2, 6}, {".....", ""}},
  };
  for (const TabCase& t : cases) {
    SCOPED_TRACE("width " + std::to_string(t.width) + " from " + std::to_string(t.from.column));
    FakeMachine machine(t.width, 5);
    fillWithDots(machine.screen);
    Console c(machine.devices());
    c.state().cursorRow = static_cast<std::uint8_t>(t.from.row);
    c.state().cursorColumn = static_cast<std::uint8_t>(t.from.column);
    c.putChar(9);
    EXPECT_EQ(cursorOf(c), t.to);
    EXPECT_EQ(screenRow(machine.screen, 1), t.rows[0]);
    EXPECT_EQ(screenRow(machine.screen, 2), t.rows[1]);
  }
}

// The clear covers all five rows, so the bottom row that scrolling leaves alone is emptied too.
TEST(ScreenOutput, FormFeedClearsLikeClearScreen) {
  FakeMachine machine(16, 5);
  fillWithDots(machine.screen);
  Console c(machine.devices());
  c.state().cursorRow = 3;
  c.state().cursorColumn = 4;
  c.putChar(12);
  EXPECT_EQ(screenRows(machine.screen), std::vector<std::string>(5, ""));
  EXPECT_EQ(cursorOf(c), (Position{1, 1}));
}

// Texts with control bytes and long runs, written by printText (runs in one
// step) and byte by byte through putChar, must leave the same screen, cursor
// and output.
TEST(ScreenOutput, RunWriteMatchesByteByByteOutput) {
  // The first 15 entries are stored as characters, the last 9 act as controls, and the index
  // arithmetic below depends on that split. Form feed is absent, so no round wipes out the
  // differences gathered before it.
  const std::string pool =
      std::string("abcdefghij\x01\x08\x1b\xe0\xff") + "\a\t\n\v\r\x1c\x1d\x1e\x1f";
  // A fixed seed gives the same texts on each run, so the round number in a failure message is
  // enough to reproduce it.
  std::mt19937 random(866);
  for (int round = 0; round < 300; ++round) {
    const int width = round % 2 == 0 ? 10 : 7;
    std::string text;
    const int length = static_cast<int>(random() % 40);
    for (int i = 0; i < length; ++i) {
      // Mostly printable, so that runs are long enough to cross rows.
      const bool control = random() % 6 == 0;
      const size_t pick = control ? 15 + random() % 9 : random() % 15;
      text.push_back(pool[pick]);
    }
    FakeMachine fast(width, 4);
    FakeMachine slow(width, 4);
    Console a(fast.devices());
    Console b(slow.devices());
    for (Console* c : {&a, &b}) {
      // Starts include row 4, outside the scrolling window, and column width + 1, where the first
      // character must wrap. As the width follows the parity of the round, 10 columns start in
      // rows 1 and 3, and 7 columns in rows 2 and 4.
      c->state().cursorRow = static_cast<std::uint8_t>(1 + round % 4);
      c->state().cursorColumn = static_cast<std::uint8_t>(1 + round % (width + 1));
    }
    a.printText(values::Text(text), PrintEnding::noEnding);
    // printText applies the fit rule to the whole item before writing, which putChar does not do
    // for single bytes. Without this call the two sides would differ whenever a text does not fit
    // on the rest of the row.
    b.makeRoom(static_cast<int>(text.size()));
    for (char ch : text) b.putChar(static_cast<console::Byte>(ch));

    SCOPED_TRACE("round " + std::to_string(round));
    EXPECT_EQ(screenRows(fast.screen), screenRows(slow.screen));
    EXPECT_EQ(cursorOf(a), cursorOf(b));
    // This is the cursor held by the screen model, which can differ from the console's own: column
    // width + 1 has no cell to show it in.
    EXPECT_EQ(fast.screen.cursor(), slow.screen.cursor());
    EXPECT_EQ(fast.output.bytes, slow.output.bytes);
  }
}

// The carriage return and line feed scroll the echoed line from row 3 to row 2. The next text
// fills 20 columns, and its 21st character wraps and scrolls once more, leaving 11 characters in
// row 3 and the cursor in column 12. Row 4 keeps its text throughout.
TEST(ScreenOutput, SystemTextAfterTheEchoedLine) {
  FakeMachine machine(20, 4);
  machine.screen.writeRun(4, 1, "last", 7);
  Console c(machine.devices());
  c.state().cursorRow = 3;
  for (char ch : std::string("? 12")) c.putCharOnScreen(static_cast<console::Byte>(ch));
  c.writeSystemText("*Break*");
  c.writeSystemText("\r\nHit any key to return to system");

  EXPECT_EQ(
      screenRows(machine.screen),
      (std::vector<std::string>{"? 12*Break*", "Hit any key to retur", "n to system", "last"}));
  EXPECT_EQ(cursorOf(c), (Position{3, 12}));
  EXPECT_EQ(machine.output.bytes, "");
}

// The first line feed goes from row 4 to row 3 and stays in column 3, so "ab" stands in columns 3
// and 4. The pair after it returns to column 1 and scrolls. Byte 7 does not ring here: it is
// stored as a character and shows as a bullet.
TEST(ScreenOutput, SystemTextLineFeedKeepsTheColumnAndLeavesTheLastRow) {
  FakeMachine machine(10, 4);
  machine.screen.writeRun(4, 1, "last", 7);
  Console c(machine.devices());
  c.state().cursorRow = 4;
  c.state().cursorColumn = 3;
  c.writeSystemText("\nab\r\ncd\a");

  EXPECT_EQ(screenRows(machine.screen), (std::vector<std::string>{"", "  ab", "cd\u2022", "last"}));
  EXPECT_EQ(cursorOf(c), (Position{3, 4}));
  EXPECT_EQ(machine.output.bytes, "");
}

TEST(ScreenOutput, SystemTextGoesUnchangedToAStream) {
  FakeMachine machine(10, 4);
  machine.outputIsStream = true;
  Console c(machine.devices());
  c.putChar('x');
  c.writeSystemText("*Break*\r\nHit");
  EXPECT_EQ(machine.output.bytes, "x*Break*\r\nHit");
  // Column 2 comes from the 'x' alone: system text is passed on without being counted, although it
  // contains a line end.
  EXPECT_EQ(c.state().streamColumn, 2);
  EXPECT_EQ(cursorOf(c), (Position{1, 1}));
  EXPECT_EQ(screenRows(machine.screen), std::vector<std::string>(4, ""));
}

// Output hides the cursor but keeps its shape, and showCursor without a shape brings back the
// underline. Seven bytes from column 4 leave the console at column 11, while the screen's cursor
// is held at 10, the last real column. The next character wraps to row 3, and the new line there
// scrolls, so the row remains 3.
TEST(ScreenOutput, VisibleCursorFollowsOutputHidden) {
  FakeMachine machine(10, 4);
  Console c(machine.devices());
  c.state().cursorRow = 2;
  c.state().cursorColumn = 4;
  c.showCursor(true, console::CursorShape::block);
  EXPECT_EQ(machine.screen.cursor(),
            (console::ScreenCursor{{2, 4}, true, console::CursorShape::block}));

  c.printText(values::Text(std::string_view("abcdefg")), PrintEnding::noEnding);
  EXPECT_EQ(cursorOf(c), (Position{2, 11}));
  EXPECT_EQ(machine.screen.cursor(),
            (console::ScreenCursor{{2, 10}, false, console::CursorShape::block}));

  c.putCharOnScreen('h');
  c.showCursor(true);
  EXPECT_EQ(machine.screen.cursor(),
            (console::ScreenCursor{{3, 2}, true, console::CursorShape::underline}));
  c.newLine();
  EXPECT_EQ(machine.screen.cursor().at.row, 4 - 1);
  EXPECT_FALSE(machine.screen.cursor().visible);
}

// Each call delivers a frame, even with nothing changed in between. Without a terminal the call
// does nothing, and the fake's own counter stays at zero.
TEST(ScreenOutput, PresentReachesTheDisplayWhenThereIsOne) {
  FakeMachine machine(10, 4);
  Console c(machine.devices());
  c.present();
  c.present();
  EXPECT_EQ(machine.display.frames, 2);

  FakeMachine bare(10, 4);
  bare.hasTerminal = false;
  Console without(bare.devices());
  without.present();
  EXPECT_EQ(bare.display.frames, 0);
}

}  // namespace
