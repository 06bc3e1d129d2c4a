#pragma once
// A small model of a terminal, for replaying the renderer's bytes: a grid of
// cells, each holding the character shown there (its bytes in the terminal's
// codeset) and its attribute, a cursor with xterm's deferred wrap, the cursor's
// visibility and shape. It knows exactly the sequences the renderer may send
// with the xterm capabilities; anything else, and any move whose result
// differs between terminals (a relative move from a pending wrap, a move
// against an edge), is recorded in errors() instead of being guessed at.
// Rows that a line feed at the bottom row scrolls off the top go into its
// scrollback, oldest first, as a terminal's history keeps them. It also
// knows ECH, DCH and insert mode (IRM), and can wrap at once after the last
// column instead, as a terminal without xenl does, scrolling at the bottom.

#include <string>
#include <string_view>
#include <vector>

#include "console/output/screen.h"

namespace support {

struct VtCell {
  std::string glyph = " ";
  console::Byte attribute = console::kDefaultAttribute;
  friend bool operator==(const VtCell&, const VtCell&) = default;
};

class VtModel {
 public:
  // `utf8`: characters arrive as UTF-8; otherwise each byte from 32 up is one.
  // `wrapsAtOnce`: writing the last column moves to the next row at once.
  VtModel(int columns, int rows, bool utf8, bool wrapsAtOnce = false);

  void feed(std::string_view bytes);

  int columns() const { return columns_; }
  int rows() const { return rows_; }
  const VtCell& cell(int row, int column) const;
  int cursorRow() const { return row_; }
  int cursorColumn() const { return column_; }
  bool cursorVisible() const { return visible_; }
  int cursorShape() const { return shape_; }  // the last DECSCUSR parameter, -1 before any
  console::Byte attribute() const { return attribute_; }
  int scrolls() const { return scrolls_; }  // times a line feed scrolled the screen
  const std::vector<std::vector<VtCell>>& scrollback() const { return scrollback_; }
  // The characters of a row of the scrollback or the screen, trailing blanks
  // cut.
  static std::string text(const std::vector<VtCell>& row);
  std::vector<VtCell> row(int row) const;
  // How a terminal's rows move when its height changes, as real ones were
  // seen to move them. tmux and xterm: a shorter screen drops the rows below
  // the cursor, then pushes its top rows into the scrollback; a taller one
  // pulls rows back from the scrollback into its top, then adds blank rows
  // at the bottom. kitty: the same, but a taller one only adds blank rows.
  // rxvt-unicode and screen: a shorter screen pushes its top rows into the
  // scrollback, keeping the rows below the cursor; a taller one as tmux.
  enum class Rows { likeTmux, blankRowsAdded, bottomKept };
  // A new size, as a window resized by hand, the rows moved the given way.
  // The columns both widths share stay, those gained show "?" (anything may
  // be there).
  void resize(int columns, int rows, Rows way = Rows::likeTmux);
  const std::vector<std::string>& errors() const { return errors_; }
  // How many times the bell (BEL) rang; it changes nothing shown.
  int bells() const { return bells_; }

 private:
  void printable(std::string glyph);
  void control(char c);
  void escape(std::string_view sequence);
  void csi(std::string_view params, char final);
  void privateMode(std::string_view params, char final);
  void selectGraphics(std::string_view params);
  void moveBy(int rows, int columns, std::string_view what);
  void lineFeed();
  void eraseCells(int count, bool shift);
  void error(std::string what);
  VtCell& at(int row, int column);

  int columns_;
  int rows_;
  bool utf8_;
  bool wrapsAtOnce_;
  bool inserting_ = false;  // IRM
  std::vector<VtCell> cells_;
  int row_ = 1;
  int column_ = 1;
  bool pendingWrap_ = false;
  bool visible_ = true;
  int shape_ = -1;
  console::Byte attribute_ = console::kDefaultAttribute;
  int scrolls_ = 0;
  std::vector<std::vector<VtCell>> scrollback_;
  std::string pending_;  // an unfinished sequence or character
  std::vector<std::string> errors_;
  int bells_ = 0;
};

}  // namespace support
