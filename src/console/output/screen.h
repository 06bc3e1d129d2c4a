#pragma once
// The text screen held in memory. Rows count from 1 to rows(), columns from 1
// to width(). Each cell holds one code page 866 byte and a colour attribute
// (7 is light grey on black, the terminal's default colours). The screen also
// records where its visible cursor is, whether it shows and its shape. It
// knows nothing of terminals: the renderer compares it with what the terminal
// shows and sends the difference.
//
// Rows that leave the top of the screen (a scroll whose band starts at row 1)
// are recorded, so that the renderer can hand each one to the terminal even
// when many leave between two frames. They are counted from 1 since the
// screen was made; the last rows() of them are kept.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "console/position.h"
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
  Position at;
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
  // Moves rows top+1..bottom up by one and blanks row bottom; row top is
  // recorded when it is row 1.
  void scrollUp(int top, int bottom, Byte attribute);

  // The cells of one row.
  std::span<const Cell> row(int row) const {
    return {cells_.data() + index(row, 1), static_cast<size_t>(width_)};
  }
  // How many rows have left the top so far.
  std::uint64_t rowsScrolledOff() const { return scrolledOff_; }
  // How many of the last rows that left are kept: rows().
  int scrollRecordSize() const { return rows_; }
  // The n-th row that left the top (from 1); one of the last
  // scrollRecordSize() of them.
  std::span<const Cell> scrolledOffRow(std::uint64_t n) const;

  ScreenCursor& cursor() { return cursor_; }
  const ScreenCursor& cursor() const { return cursor_; }

 private:
  size_t index(int row, int column) const {
    return static_cast<size_t>((row - 1) * width_ + (column - 1));
  }

  int width_;
  int rows_;
  std::vector<Cell> cells_;
  std::vector<Cell> record_;  // a ring of scrollRecordSize() rows
  std::uint64_t scrolledOff_ = 0;
  ScreenCursor cursor_;
};

}  // namespace console
