// Printing items onto the screen model: the fit rule, the print zones and the
// line ends, checked on what the screen shows.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "support/fake_devices.h"
#include "support/game_texts.h"
#include "support/screen_text.h"
#include "values/cp866.h"

namespace {

using console::Console;
using console::PrintEnding;
using support::FakeMachine;
using support::screenRow;
using support::screenRows;
using namespace values::literals;

// ASCII bytes are the same in code page 866, so these strings go in unconverted; the Russian ones
// need cp866() or _cp866.
values::Text ascii(std::string_view s) {
  return values::Text(s);
}

using console::Position;
using support::cursorOf;

// The old text, its attributes and the moved cursor must all be gone after clearScreen, row 25
// included, although scrolling leaves that row alone.
TEST(ConsoleOutput, OpeningScreenAfterClearingOldContents) {
  FakeMachine machine;
  machine.screen.writeRun(25, 1, "old last row", 0x1F);
  machine.screen.writeRun(7, 30, "old text", 0x4E);
  Console c(machine.devices());
  c.state().cursorRow = 12;
  c.state().cursorColumn = 40;

  c.clearScreen();
  c.printText(values::Text(support::cp866(support::kBanner)), PrintEnding::lineEnd);
  // An empty text with a line end at column 1 leaves row 2 blank, so the rules land on row 3 and
  // the cursor on row 4.
  c.printText(values::Text(), PrintEnding::lineEnd);
  c.printText(values::Text(support::cp866(support::kRules)), PrintEnding::lineEnd);

  std::vector<std::string> expected(25);
  expected[0] = support::kBanner;
  expected[2] = support::kRules;
  EXPECT_EQ(screenRows(machine.screen), expected);
  EXPECT_EQ(cursorOf(c), (Position{4, 1}));
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      ASSERT_EQ(machine.screen.cell(row, column).attribute, 7) << row << "," << column;
    }
  }
}

// A number prints with a blank before it and one after it, which is where the blanks around 12
// come from. "Быки:" and " 2 " fill columns 1 to 8, and nextZone then moves to column 15.
TEST(ConsoleOutput, ScoreAndResultLines) {
  FakeMachine machine;
  Console c(machine.devices());
  c.printText("Быки:"_cp866.text(), PrintEnding::noEnding);
  c.printNumber(2, PrintEnding::nextZone);
  c.printText("Коровы:"_cp866.text(), PrintEnding::noEnding);
  c.printNumber(1, PrintEnding::lineEnd);
  c.printText("Вы угадали за"_cp866.text(), PrintEnding::noEnding);
  c.printNumber(12, PrintEnding::noEnding);
  c.printText("ходов"_cp866.text(), PrintEnding::lineEnd);

  EXPECT_EQ(screenRow(machine.screen, 1), "Быки: 2       Коровы: 1");
  // "Коровы:" takes columns 15 to 21, and the number a blank at 22, its digit at 23 and its
  // closing blank here. The row text above does not show that blank, as it ends at the last
  // visible character.
  EXPECT_EQ(machine.screen.cell(1, 24).character, ' ');
  EXPECT_EQ(screenRow(machine.screen, 2), "Вы угадали за 12 ходов");
  EXPECT_EQ(cursorOf(c), (Position{3, 1}));
}

// One item printed after a run of dots that brings the cursor to a column of
// row 1 of an 80-column screen.
struct FitCase {
  const char* name;
  int startColumn;
  std::string item;  // printed with printText, unless `number` is set
  bool number;
  PrintEnding ending;
  std::vector<std::string> rows;  // rows 1 to 3 afterwards
  // Column 81 means that the row is full and the cursor has not yet moved to the next one.
  Position after;
};

// n must not be negative, as it would turn into a huge length; the cases start at column 1 or
// later, so they ask for 0 dots or more.
std::string dots(int n) {
  return std::string(static_cast<size_t>(n), '.');
}

std::string xs(int n) {
  return std::string(static_cast<size_t>(n), 'x');
}

// An item fits when start column + length - 1 is at most 80: ten bytes at 71 end on 80, at 75 they
// would end on 84. A number counts its closing blank, so "5" takes three columns and fits at 78
// but not at 79. An item that does not fit moves to a new line first, unless it is already at
// column 1, and wraps only if it is longer than a whole row.
TEST(ConsoleOutput, FitRuleAndLineEnds) {
  const std::vector<FitCase> cases = {
      {"ten bytes at 75 start a new line",
       75,
       xs(10),
       false,
       PrintEnding::noEnding,
       {dots(74), xs(10), ""},
       {2, 11}},
      {"ten bytes at 71 fit and fill the row",
       71,
       xs(10),
       false,
       PrintEnding::noEnding,
       {dots(70) + xs(10), "", ""},
       {1, 81}},
      {"a number at 79 starts a new line",
       79,
       "5",
       true,
       PrintEnding::noEnding,
       {dots(78), " 5", ""},
       {2, 4}},
      {"a number at 78 fits and fills the row",
       78,
       "5",
       true,
       PrintEnding::noEnding,
       {dots(77) + " 5", "", ""},
       {1, 81}},
      {"80 bytes and a line end leave no empty row",
       1,
       xs(80),
       false,
       PrintEnding::lineEnd,
       {xs(80), "", ""},
       {2, 1}},
      {"85 bytes wrap after 80",
       1,
       xs(85),
       false,
       PrintEnding::noEnding,
       {xs(80), xs(5), ""},
       {2, 6}},
      {"a long item elsewhere starts a new line and wraps",
       5,
       xs(100),
       false,
       PrintEnding::noEnding,
       {dots(4), xs(80), xs(20)},
       {3, 21}},
      {"an empty item on a full row stays",
       81,
       "",
       false,
       PrintEnding::noEnding,
       {dots(80), "", ""},
       {1, 81}},
      {"a full row and a line end advance one row",
       81,
       "",
       false,
       PrintEnding::lineEnd,
       {dots(80), "", ""},
       {2, 1}},
      {"an empty item with a line end at column 1 leaves a blank row",
       1,
       "",
       false,
       PrintEnding::lineEnd,
       {"", "", ""},
       {2, 1}},
  };
  for (const FitCase& t : cases) {
    SCOPED_TRACE(t.name);
    FakeMachine machine;
    Console c(machine.devices());
    // Brings the cursor to startColumn through the console itself. For column 81 the 80 dots fill
    // the row exactly and leave the line pending; for column 1 the text is empty and nothing
    // moves.
    c.printText(ascii(dots(t.startColumn - 1)), PrintEnding::noEnding);
    if (t.number) {
      c.printNumber(std::stof(t.item), t.ending);
    } else {
      c.printText(ascii(t.item), t.ending);
    }
    std::vector<std::string> rows = screenRows(machine.screen);
    // Only rows 1 to 3 are compared; no case reaches further down.
    rows.resize(3);
    EXPECT_EQ(rows, t.rows);
    EXPECT_EQ(cursorOf(c), t.after);
  }
}

// A nextZone ending from a given column of a row filled with dots.
struct ZoneCase {
  int width;
  int startColumn;
  Position after;
};

// Zones are 14 columns wide and start at 1, 15, 29, 43 and 57. A zone is used only if all of it
// fits: 57 + 13 = 70 is within 80, but 71 + 13 = 84 is not, so from column 57 on the cursor goes
// to the next row. Width 28 just holds the zone at 15 and width 27 does not; there column 1 stays
// where it is, while column 2 starts a new row.
TEST(ConsoleOutput, NextZoneEnding) {
  const std::vector<ZoneCase> cases = {
      {80, 1, {1, 15}},  {80, 2, {1, 15}}, {80, 14, {1, 15}}, {80, 15, {1, 29}}, {80, 43, {1, 57}},
      {80, 56, {1, 57}}, {80, 57, {2, 1}}, {80, 70, {2, 1}},  {80, 71, {2, 1}},  {80, 81, {2, 1}},
      {28, 1, {1, 15}},  {27, 1, {1, 1}},  {27, 2, {2, 1}},
  };
  for (const ZoneCase& t : cases) {
    SCOPED_TRACE("width " + std::to_string(t.width) + ", column " + std::to_string(t.startColumn));
    FakeMachine machine(t.width, 4);
    const std::string dots(static_cast<size_t>(t.width), '.');
    // Written straight to the screen, so that the console's cursor does not move and the columns
    // that nextZone overwrites with blanks stand out among the dots.
    machine.screen.writeRun(1, 1, dots, 7);
    Console c(machine.devices());
    c.state().cursorColumn = static_cast<std::uint8_t>(t.startColumn);
    c.printText(values::Text(), PrintEnding::nextZone);

    EXPECT_EQ(cursorOf(c), t.after);
    std::string expected = dots;
    // Blanks run from the start column up to, but not including, the new one: from 2 to 15 that is
    // 13 blanks, in columns 2 to 14. When the cursor leaves the row, its dots must stay untouched.
    if (t.after.row == 1) {
      const auto from = static_cast<size_t>(t.startColumn - 1);
      expected.replace(from, static_cast<size_t>(t.after.column - t.startColumn),
                       static_cast<size_t>(t.after.column - t.startColumn), ' ');
    }
    std::string row = screenRow(machine.screen, 1);
    row.resize(dots.size(), ' ');
    EXPECT_EQ(row, expected);
  }
}

// The window is every row but the last, here rows 1 to 3. The 25 letters fill them as 10, 10 and
// 5, and the line end on row 3 then scrolls "abcdefghij" off the top while row 4 keeps its text.
TEST(ConsoleOutput, WrappingScrollsOnlyTheWindow) {
  FakeMachine machine(10, 4);
  machine.screen.writeRun(4, 1, "last row", 7);
  Console c(machine.devices());
  c.printText(ascii("abcdefghijklmnopqrstuvwxy"), PrintEnding::lineEnd);

  EXPECT_EQ(screenRows(machine.screen),
            (std::vector<std::string>{"klmnopqrst", "uvwxy", "", "last row"}));
  EXPECT_EQ(cursorOf(c), (Position{3, 1}));
}

TEST(ConsoleOutput, LineEndOnWindowBottomScrollsWithTheTextAttribute) {
  FakeMachine machine;
  machine.screen.writeRun(25, 1, "status", 7);
  Console c(machine.devices());
  c.printText(ascii("first"), PrintEnding::lineEnd);
  // Row 24 is the bottom of the window on a 25-row screen, so the next line end has to scroll.
  c.state().cursorRow = 24;
  c.state().textAttribute = 0x1E;
  c.printText(ascii("bottom"), PrintEnding::lineEnd);

  std::vector<std::string> expected(25);
  // "bottom" was printed on row 24 and moved up one row, to index 22; "first" has left the screen
  // from row 1.
  expected[22] = "bottom";
  expected[24] = "status";
  EXPECT_EQ(screenRows(machine.screen), expected);
  EXPECT_EQ(cursorOf(c), (Position{24, 1}));
  // The row that scrolling opens takes the current text attribute across its full width, while row
  // 25 keeps its own.
  EXPECT_EQ(machine.screen.cell(24, 80).attribute, 0x1E);
  EXPECT_EQ(machine.screen.cell(25, 80).attribute, 7);
}

// With two rows the window is row 1 alone, so scrolling has no row to move up: the first ten
// characters are blanked and the remaining five start again on the same row.
TEST(ConsoleOutput, WindowOfOneRowIsBlankedOnWrap) {
  FakeMachine machine(10, 2);
  machine.screen.writeRun(2, 1, "keep", 7);
  Console c(machine.devices());
  c.printText(ascii("0123456789abcde"), PrintEnding::noEnding);

  EXPECT_EQ(screenRows(machine.screen), (std::vector<std::string>{"abcde", "keep"}));
  EXPECT_EQ(cursorOf(c), (Position{1, 6}));
}

// A cursor on the last row is below the window. A new line from there scrolls rows 1 to 3, which
// drops the blank row 1, and puts the cursor on row 3 rather than leaving it on row 4.
TEST(ConsoleOutput, NewLineFromTheLastRowGoesToTheWindowBottom) {
  FakeMachine machine(10, 4);
  machine.screen.writeRun(2, 1, "two", 7);
  machine.screen.writeRun(3, 1, "three", 7);
  machine.screen.writeRun(4, 1, "last", 7);
  Console c(machine.devices());
  c.state().cursorRow = 4;
  c.state().cursorColumn = 5;
  c.newLine();

  EXPECT_EQ(screenRows(machine.screen), (std::vector<std::string>{"two", "three", "", "last"}));
  EXPECT_EQ(cursorOf(c), (Position{3, 1}));
}

TEST(ConsoleOutput, ClearScreenBlanksEverythingWithTheTextAttribute) {
  FakeMachine machine(10, 4);
  // Clearing must act on the screen even while output is marked as a stream, and must leave the
  // stream's own column, set to 33 below, as it was.
  machine.outputIsStream = true;
  for (int row = 1; row <= 4; ++row) machine.screen.writeRun(row, 1, "xxxxxxxxxx", 0x4F);
  Console c(machine.devices());
  c.state().textAttribute = 0x17;
  c.state().cursorRow = 3;
  c.state().cursorColumn = 7;
  c.state().streamColumn = 33;
  c.clearScreen();

  // Covers row 4 too: unlike scrolling, clearing does not spare the last row.
  for (int row = 1; row <= 4; ++row) {
    for (int column = 1; column <= 10; ++column) {
      EXPECT_EQ(machine.screen.cell(row, column), (console::Cell{' ', 0x17})) << row << column;
    }
  }
  EXPECT_EQ(cursorOf(c), (Position{1, 1}));
  EXPECT_EQ(c.state().streamColumn, 33);
}

}  // namespace
