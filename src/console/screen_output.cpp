// Console output onto the screen model: printable bytes into cells at the
// console position, wrapping at the end of the row; the control bytes 7,
// 9 to 13 and 28 to 31 move the cursor, clear or beep instead.

#include <algorithm>

#include "console/console.h"

namespace console {

namespace {

// Byte 28: one column right; from the last column to column 1 of the next
// row, but not past the window's bottom.
void cursorRight(ConsoleState& s) {
  if (s.cursorColumn < s.screenWidth) {
    ++s.cursorColumn;
  } else if (s.cursorRow < s.windowBottom) {
    ++s.cursorRow;
    s.cursorColumn = 1;
  }
}

// Byte 29: one column left; from column 1 to the last column of the row
// above, but not above the window's top.
void cursorLeft(ConsoleState& s) {
  if (s.cursorColumn > 1) {
    s.cursorColumn = static_cast<std::uint8_t>(std::min(s.cursorColumn - 1, int{s.screenWidth}));
  } else if (s.cursorRow > s.windowTop) {
    --s.cursorRow;
    s.cursorColumn = s.screenWidth;
  }
}

// Bytes 30 and 31: a row up or down, only inside the window.
void cursorUp(ConsoleState& s) {
  if (s.cursorRow > s.windowTop && s.cursorRow <= s.windowBottom) --s.cursorRow;
}

void cursorDown(ConsoleState& s) {
  if (s.cursorRow >= s.windowTop && s.cursorRow < s.windowBottom) ++s.cursorRow;
}

// Byte 11: the window's first cell.
void cursorHome(ConsoleState& s) {
  s.cursorRow = s.windowTop;
  s.cursorColumn = 1;
}

}  // namespace

void Console::putCharOnScreen(values::Byte b) {
  if (isControlByte(b)) {
    putControl(b);
  } else {
    putPrintable(b);
  }
  syncCursor();
}

void Console::newLine() {
  state_.cursorColumn = 1;
  lineFeed();
}

// One row down in the same column: from the last row of the screen to the
// window's bottom, and at the window's bottom the window scrolls up one row.
void Console::lineFeed() {
  ConsoleState& s = state_;
  if (s.cursorRow == s.screenRows) s.cursorRow = s.windowBottom;
  if (s.cursorRow == s.windowBottom) {
    screen().scrollUp(s.windowTop, s.windowBottom, s.textAttribute);
    syncCursor();
    presentBeforeRecordFills();
  } else {
    ++s.cursorRow;
    syncCursor();
  }
}

void Console::putControl(values::Byte b) {
  switch (b) {
    case 7:
      return beep();
    case 9:
      return tab();
    case 10:
    case 13:
      return newLine();
    case 11:
      return cursorHome(state_);
    case 12:
      return clearScreen();
    case 28:
      return cursorRight(state_);
    case 29:
      return cursorLeft(state_);
    case 30:
      return cursorUp(state_);
    case 31:
      return cursorDown(state_);
    default:
      return;
  }
}

// Blanks up to the next tab stop (columns 1, 9, 17, ...), at least one. A
// row narrower than one tab holds no stop after column 1, so there the tab
// ends when the row is full instead of writing blanks for ever.
void Console::tab() {
  const bool noStopInRow = state_.screenWidth < kTabWidth;
  do putPrintable(values::Byte{' '});
  while ((state_.cursorColumn - 1) % kTabWidth != 0 &&
         !(noStopInRow && state_.cursorColumn > state_.screenWidth));
}

void Console::putPrintable(values::Byte b) {
  if (state_.cursorColumn > state_.screenWidth) newLine();
  screen().setCell(state_.cursorRow, state_.cursorColumn, Cell{b, state_.textAttribute});
  ++state_.cursorColumn;
}

// A run of printable bytes, a row's rest at a time, the cursor set once at
// its end.
void Console::putRun(std::string_view run) {
  while (!run.empty()) {
    if (state_.cursorColumn > state_.screenWidth) newLine();
    const std::size_t room = state_.screenWidth - state_.cursorColumn + 1u;
    const std::string_view part = run.substr(0, room);
    screen().writeRun(state_.cursorRow, state_.cursorColumn, part, state_.textAttribute);
    state_.cursorColumn = static_cast<std::uint8_t>(state_.cursorColumn + part.size());
    run.remove_prefix(part.size());
  }
  syncCursor();
}

void Console::writeSystemText(std::string_view bytes) {
  if (state_.outputIsStream) {
    devices_.output->write(bytes);
    return;
  }
  for (char c : bytes) putSystemByte(static_cast<values::Byte>(c));
  syncCursor();
}

void Console::putSystemByte(values::Byte b) {
  if (b == 13) {
    state_.cursorColumn = 1;
  } else if (b == 10) {
    lineFeed();
  } else {
    putPrintable(b);
  }
}

}  // namespace console
