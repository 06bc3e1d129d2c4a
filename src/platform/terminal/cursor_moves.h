#pragma once
// The cost of moving the terminal's cursor: of the ways the terminal offers
// (home, an absolute move, relative steps and counts, a carriage return
// first, a move to a row or a column alone), the one with the fewest bytes,
// as tmux's tty_cursor chooses. Rows and columns from 1.

#include <optional>
#include <string>

#include "console/position.h"
#include "platform/terminal/terminfo_caps.h"

namespace platform {

// Where the terminal's cursor is, as far as the renderer knows.
struct KnownCursor {
  console::Position at;
  bool known = false;
  bool pendingWrap = false;  // the last column was just written
};

class CursorMoves {
 public:
  // Moves with the strings of `caps`, which must outlive this object.
  explicit CursorMoves(const TermCaps& caps) : caps_(caps) {}

  // The fewest bytes that bring the cursor from `cursor` to (row, column);
  // nothing when it is there already. From an unknown place only absolute
  // moves serve; from a pending wrap, which terminals resolve differently
  // for relative moves, only a carriage return first or an absolute move.
  std::string cheapest(const KnownCursor& cursor, int row, int column) const;

 private:
  std::optional<std::string> vertical(int from, int to) const;
  std::optional<std::string> horizontal(int from, int to) const;
  std::optional<std::string> relative(int count, const std::string& step, const std::string& many,
                                      const std::optional<std::string>& absolute) const;
  std::optional<std::string> withParameters(const std::string& capability, int first,
                                            int second = 0) const;

  const TermCaps& caps_;
};

}  // namespace platform
