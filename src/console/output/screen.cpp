/*
 * Keeps the cells row after row in one vector and copies each row that scrolls off row 1 into a
 * ring, where scrolledOff_ counts those rows and picks the slot.
 */
#include "console/output/screen.h"

#include <algorithm>

namespace console {

Screen::Screen(int width, int rows)
    : width_(width),
      rows_(rows),
      cells_(static_cast<size_t>(width * rows)),
      record_(cells_.size()) {}

void Screen::writeRun(int row, int column, std::string_view bytes, Byte attribute) {
  size_t at = index(row, column);
  for (char c : bytes) cells_[at++] = Cell{static_cast<Byte>(c), attribute};
}

void Screen::blank(int top, int left, int bottom, int right, Byte attribute) {
  for (int row = top; row <= bottom; ++row) {
    for (int column = left; column <= right; ++column) setCell(row, column, Cell{' ', attribute});
  }
}

void Screen::scrollUp(int top, int bottom, Byte attribute) {
  auto first = cells_.begin() + static_cast<long>(index(top, 1));
  auto last = cells_.begin() + static_cast<long>(index(bottom, 1));
  // Row 1 is saved before the shift below overwrites it.
  if (top == 1) {
    const auto slot = static_cast<long>(scrolledOff_ % static_cast<std::uint64_t>(rows_));
    std::copy(first, first + width_, record_.begin() + slot * width_);
    ++scrolledOff_;
  }
  // A forward copy suits this overlap, since the destination starts first; with top equal to
  // bottom it moves nothing.
  std::copy(first + width_, last + width_, first);
  blank(bottom, 1, bottom, width_, attribute);
}

std::span<const Cell> Screen::scrolledOffRow(std::uint64_t n) const {
  // With 25 rows, n = 26 gives slot 0, where the 26th row replaced the first.
  const auto slot = static_cast<size_t>((n - 1) % static_cast<std::uint64_t>(rows_));
  return {record_.data() + slot * static_cast<size_t>(width_), static_cast<size_t>(width_)};
}

}  // namespace console
