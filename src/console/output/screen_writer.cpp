#include "console/output/screen_writer.h"

#include <algorithm>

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

ScreenWriter::ScreenWriter(const Devices& devices, ConsoleState& state,
                           FunctionKeyLine& functionKeyLine)
    : screen_(*devices.screen),
      output_(devices.output),
      display_(devices.display),
      bellOnDisplay_(!devices.outputIsStream && devices.display != nullptr),
      state_(state),
      functionKeyLine_(functionKeyLine) {}

void ScreenWriter::put(values::Byte b) {
  if (isControlByte(b)) {
    putControl(b);
  } else {
    putPrintable(b);
  }
  syncCursor();
}

// Runs of printable bytes go into the cells a row's rest at a time; anything
// else goes byte by byte, with the same result.
void ScreenWriter::putRun(std::string_view bytes) {
  while (!bytes.empty()) {
    const auto control = std::find_if(bytes.begin(), bytes.end(), [](char c) {
      return isControlByte(static_cast<values::Byte>(c));
    });
    const auto printable = static_cast<std::size_t>(control - bytes.begin());
    putPrintableRun(bytes.substr(0, printable));
    bytes.remove_prefix(printable);
    if (bytes.empty()) break;
    put(static_cast<values::Byte>(bytes.front()));
    bytes.remove_prefix(1);
  }
}

void ScreenWriter::clearScreen() {
  const int width = state_.screenWidth;
  screen_.blank(state_.windowTop, 1, state_.windowBottom, width, state_.textAttribute);
  functionKeyLine_.draw(screen_, state_);
  state_.cursorRow = state_.windowTop;
  state_.cursorColumn = 1;
  syncCursor();
}

void ScreenWriter::beep() {
  if (bellOnDisplay_) return display_->ring();
  output_->write("\a");
}

void ScreenWriter::present() {
  scrolledAtPresent_ = screen_.rowsScrolledOff();
  if (display_ != nullptr) display_->present();
}

// The screen keeps only its last rows that left the top; a frame goes out
// when a window's worth have left since the last one, so that the terminal
// is handed every one of them however long the output runs between waits.
void ScreenWriter::presentBeforeRecordFills() {
  const int windowRows = state_.windowBottom - state_.windowTop + 1;
  if (screen_.rowsScrolledOff() - scrolledAtPresent_ >= static_cast<std::uint64_t>(windowRows)) {
    present();
  }
}

void ScreenWriter::syncCursor() {
  ScreenCursor& cursor = screen_.cursor();
  cursor.at = Position{state_.cursorRow, std::min<int>(state_.cursorColumn, state_.screenWidth)};
  cursor.visible = false;
}

void ScreenWriter::newLine() {
  state_.cursorColumn = 1;
  lineFeed();
}

// One row down in the same column: from the last row of the screen to the
// window's bottom, and at the window's bottom the window scrolls up one row.
void ScreenWriter::lineFeed() {
  ConsoleState& s = state_;
  if (s.cursorRow == s.screenRows) s.cursorRow = s.windowBottom;
  if (s.cursorRow == s.windowBottom) {
    screen_.scrollUp(s.windowTop, s.windowBottom, s.textAttribute);
    syncCursor();
    presentBeforeRecordFills();
  } else {
    ++s.cursorRow;
    syncCursor();
  }
}

void ScreenWriter::putControl(values::Byte b) {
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
void ScreenWriter::tab() {
  const bool noStopInRow = state_.screenWidth < kTabWidth;
  do putPrintable(values::Byte{' '});
  while ((state_.cursorColumn - 1) % kTabWidth != 0 &&
         !(noStopInRow && state_.cursorColumn > state_.screenWidth));
}

void ScreenWriter::putPrintable(values::Byte b) {
  if (state_.cursorColumn > state_.screenWidth) newLine();
  screen_.setCell(state_.cursorRow, state_.cursorColumn, Cell{b, state_.textAttribute});
  ++state_.cursorColumn;
}

// A run of printable bytes, a row's rest at a time, the cursor set once at
// its end.
void ScreenWriter::putPrintableRun(std::string_view run) {
  while (!run.empty()) {
    if (state_.cursorColumn > state_.screenWidth) newLine();
    const std::size_t room = state_.screenWidth - state_.cursorColumn + 1u;
    const std::string_view part = run.substr(0, room);
    screen_.writeRun(state_.cursorRow, state_.cursorColumn, part, state_.textAttribute);
    state_.cursorColumn = static_cast<std::uint8_t>(state_.cursorColumn + part.size());
    run.remove_prefix(part.size());
  }
  syncCursor();
}

// 13 to column 1, 10 down a row (as newLine moves rows), every other byte
// into a cell, wrapping at the end of the row.
void ScreenWriter::writeSystemText(std::string_view bytes) {
  for (char c : bytes) putSystemByte(static_cast<values::Byte>(c));
  syncCursor();
}

void ScreenWriter::putSystemByte(values::Byte b) {
  if (b == 13) {
    state_.cursorColumn = 1;
  } else if (b == 10) {
    lineFeed();
  } else {
    putPrintable(b);
  }
}

}  // namespace console
