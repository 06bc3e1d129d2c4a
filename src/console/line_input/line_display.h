#pragma once
// The line editor's echo on the screen. The line is drawn cell after cell
// from the console position where editing started, so a long line wraps onto
// the rows below and scrolls the text window when it reaches its bottom.
// After every show() the screen holds the line and the console position is
// the cell of the cursor index. A cursor that would stand at screenWidth + 1
// (the row is full) is brought to column 1 of the next row by writing the
// byte at the cursor, or a blank at the end of the line, and stepping back;
// a redraw that ends in a row's last cell writes that blank too, so the
// window has scrolled before the cursor goes back into the line.
//
// Positions are counted as offsets from the line's first cell, so that they
// stay right when the window scrolls; the cells of a line longer than the
// window that have scrolled out above its top are simply no longer drawn.

#include <string>
#include <string_view>

#include "console/output/screen.h"
#include "console/position.h"

namespace console {

class Console;

class LineDisplay {
 public:
  // Starts at the console position.
  explicit LineDisplay(Console& console);

  // Redraws from the first byte that differs from what the screen shows,
  // blanks the cells the line no longer covers and places the cursor.
  void show(std::string_view line, std::size_t cursor);
  // Writes the line again from the cursor to its end, which leaves the
  // console position just after the line's last byte.
  void writeToEnd(std::string_view line, std::size_t cursor);
  // Shows the cursor at the console position, before a read that may wait.
  void showCursorForWait(CursorShape shape);
  // Hides the cursor at the console position, with the shape it takes when
  // it is next shown.
  void hideCursor(CursorShape shape);
  // Brings the terminal in line with the screen, before a read that may wait.
  void present();

 private:
  Position spotAfter(std::size_t count) const;
  void placeCursor(std::string_view line, std::size_t cursor);
  void startNextRowIfFull(std::size_t end);
  void writeFrom(std::size_t index, std::string_view bytes);
  void putAt(Position spot, char b);
  void moveTo(Position spot);

  Console& console_;
  Position origin_;    // the cell of index 0 (its column 1 to screenWidth + 1); its row drops when
                       // the window scrolls
  std::string shown_;  // the bytes the screen shows from the origin on
};

}  // namespace console
