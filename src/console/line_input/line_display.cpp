#include "console/line_input/line_display.h"

#include <algorithm>

#include "console/console.h"

namespace console {

LineDisplay::LineDisplay(Console& console)
    : console_(console), origin_{console.state().cursorRow, console.state().cursorColumn} {
  placeCursor({}, 0);
  if (origin_.column > console_.state().screenWidth) origin_ = {origin_.row + 1, 1};
}

void LineDisplay::show(std::string_view line, std::size_t cursor) {
  const auto differ = std::mismatch(line.begin(), line.end(), shown_.begin(), shown_.end());
  const auto first = static_cast<std::size_t>(differ.first - line.begin());
  if (first < line.size() || first < shown_.size()) {
    std::string run(line.substr(first));
    if (shown_.size() > line.size()) run.append(shown_.size() - line.size(), ' ');
    writeFrom(first, run);
    shown_ = line;
    startNextRowIfFull(first + run.size());
  }
  placeCursor(line, cursor);
}

void LineDisplay::writeToEnd(std::string_view line, std::size_t cursor) {
  writeFrom(cursor, line.substr(cursor));
}

void LineDisplay::showCursorForWait(CursorShape shape) {
  console_.showCursor(true, shape);
}

void LineDisplay::hideCursor(CursorShape shape) {
  console_.showCursor(false, shape);
}

void LineDisplay::present() {
  console_.present();
}

// The console position after `count` bytes of the line have been written.
Position LineDisplay::spotAfter(std::size_t count) const {
  if (count == 0) return origin_;
  const int width = console_.state().screenWidth;
  const int offset = origin_.column - 1 + static_cast<int>(count) - 1;  // of the last byte
  return {origin_.row + offset / width, offset % width + 2};
}

void LineDisplay::placeCursor(std::string_view line, std::size_t cursor) {
  const Position spot = spotAfter(cursor);
  if (spot.column <= console_.state().screenWidth) return moveTo(spot);
  putAt(spot, cursor < line.size() ? line[cursor] : ' ');
  moveTo(Position{spotAfter(cursor).row + 1, 1});
}

// A redraw that ends in the last cell of a row writes a blank after it, which
// starts the next row and scrolls the window at its bottom, so the rows below
// the line are there before the cursor moves back into it.
void LineDisplay::startNextRowIfFull(std::size_t end) {
  const Position spot = spotAfter(end);
  if (spot.column > console_.state().screenWidth) putAt(spot, ' ');
}

void LineDisplay::writeFrom(std::size_t index, std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) putAt(spotAfter(index + i), bytes[i]);
}

// Writes one byte with the console position at `spot`. A byte that starts a
// new row at the window's bottom scrolls the window, and with it the line.
void LineDisplay::putAt(Position spot, char b) {
  const ConsoleState& s = console_.state();
  const bool wraps = spot.column > s.screenWidth;
  const Position cell = wraps ? Position{spot.row + 1, 1} : spot;
  if (cell.row < s.windowTop) return;  // scrolled out of the window
  const bool scrolls = wraps && spot.row == s.windowBottom;
  moveTo(scrolls ? spot : cell);
  console_.putCharOnScreen(static_cast<values::Byte>(b));
  if (scrolls) --origin_.row;
}

// Sets the console position; a spot above the window, scrolled away, is
// shown on the window's top row.
void LineDisplay::moveTo(Position spot) {
  ConsoleState& s = console_.state();
  s.cursorRow = static_cast<std::uint8_t>(std::clamp<int>(spot.row, s.windowTop, s.screenRows));
  s.cursorColumn = static_cast<std::uint8_t>(spot.column);
}

}  // namespace console
