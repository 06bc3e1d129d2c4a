#pragma once
// The text screen held in memory. Rows count from 1 to rows(), columns from 1
// to width(). Each cell holds one code page 866 byte and a colour attribute
// (7 is light grey on black, the terminal's default colours). The screen also
// records where its visible cursor is, whether it shows and its shape. It
// knows nothing of terminals: the renderer compares it with what the terminal
// shows and sends the difference.

#include <cstdint>
#include <string_view>
#include <vector>

#include "values/text.h"

namespace console {

using values::Byte;

inline constexpr Byte kDefaultAttribute = 7;

struct Cell {
  Byte character = ' ';
  Byte attribute = kDefaultAttribute;
  friend bool operator==(const Cell&, const Cell&) = default;
};

enum class CursorShape : std::uint8_t { underline, block };

struct ScreenCursor {
  int row = 1;
  int column = 1;
  bool visible = false;
  CursorShape shape = CursorShape::underline;
  friend bool operator==(const ScreenCursor&, const ScreenCursor&) = default;
};

class Screen {
 public:
  Screen(int width, int rows);

  int width() const { return width_; }
  int rows() const { return rows_; }

  const Cell& cell(int row, int column) const { return cells_[index(row, column)]; }
  void setCell(int row, int column, Cell value) { cells_[index(row, column)] = value; }

  // Writes the bytes from (row, column) on along the row; the run must fit.
  void writeRun(int row, int column, std::string_view bytes, Byte attribute);
  // Blanks the rectangle of rows top..bottom and columns left..right.
  void blank(int top, int left, int bottom, int right, Byte attribute);
  // Moves rows top+1..bottom up by one and blanks row bottom.
  void scrollUp(int top, int bottom, Byte attribute);

  ScreenCursor& cursor() { return cursor_; }
  const ScreenCursor& cursor() const { return cursor_; }

 private:
  size_t index(int row, int column) const {
    return static_cast<size_t>((row - 1) * width_ + (column - 1));
  }

  int width_;
  int rows_;
  std::vector<Cell> cells_;
  ScreenCursor cursor_;
};

}  // namespace console
