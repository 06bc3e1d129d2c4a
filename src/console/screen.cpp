/*
 * Keeps character and attribute cells row after row in one vector, which runs, blanks and scrolls
 * change in place without touching the cursor.
 */
#include "console/screen.h"

#include <algorithm>

namespace console {

Screen::Screen(int width, int rows)
    : width_(width), rows_(rows), cells_(static_cast<size_t>(width * rows)) {}

void Screen::writeRun(int row, int column, std::string_view bytes, Byte attribute) {
  size_t at = index(row, column);
  for (char c : bytes) cells_[at++] = Cell{static_cast<Byte>(c), attribute};
}

void Screen::blank(int top, int left, int bottom, int right, Byte attribute) {
  // If bottom < top or right < left, nothing is written.
  for (int row = top; row <= bottom; ++row) {
    for (int column = left; column <= right; ++column) setCell(row, column, Cell{' ', attribute});
  }
}

void Screen::scrollUp(int top, int bottom, Byte attribute) {
  auto first = cells_.begin() + static_cast<long>(index(top, 1));
  auto last = cells_.begin() + static_cast<long>(index(bottom, 1));
  // Copying forward reads each cell before it is overwritten, though source and destination
  // overlap.
  std::copy(first + width_, last + width_, first);
  blank(bottom, 1, bottom, width_, attribute);
}

}  // namespace console
