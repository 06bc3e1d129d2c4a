// The fewest bytes that bring the cursor where it must go, with the xterm
// strings and with a terminal that lacks some of them.
#include "platform/terminal/cursor_moves.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

KnownCursor at(int row, int column, bool pendingWrap = false) {
  // The true marks the position as known; a default KnownCursor{} stands for an unknown one, from
  // which only absolute moves can work.
  return KnownCursor{{row, column}, true, pendingWrap};
}

// Costs are byte counts. Two right is 4 bytes as "\x1b[2C" against 6 for two single steps. Without
// counts, two steps (6) still beat "\x1b[12;3H" (7), but 59 steps would take 177 bytes, so
// "\x1b[2;60H" wins. After a pending wrap, CR first puts the cursor firmly in column 1, and 77 to
// the right of that is column 78.
TEST(CursorMoves, TheCheapestWayTheTerminalHas) {
  TermCaps noCounts = TermCaps::xterm();
  noCounts.right.clear();
  noCounts.toColumn.clear();
  const TermCaps xterm = TermCaps::xterm();
  const struct {
    const char* name;
    // A reference, so both TermCaps objects are declared before the table and outlive it.
    const TermCaps& caps;
    KnownCursor from;
    int row, column;
    std::string move;
  } cases[] = {
      {"from nowhere known: absolute", xterm, KnownCursor{}, 5, 12, "\x1b[5;12H"},
      {"from nowhere known to the corner: home", xterm, KnownCursor{}, 1, 1, "\x1b[H"},
      {"already there", xterm, at(5, 12), 5, 12, ""},
      {"one left: a backspace", xterm, at(5, 10), 5, 9, "\b"},
      {"two right: a count beats two steps", xterm, at(5, 10), 5, 12, "\x1b[2C"},
      {"three up: a count, not the row move of the same length", xterm, at(5, 3), 2, 3, "\x1b[3A"},
      {"next row's start: CR LF", xterm, at(3, 40), 4, 1, "\r\n"},
      {"from a pending wrap: CR first, never a relative move", xterm, at(3, 80, true), 4, 1,
       "\r\n"},
      {"from a pending wrap on the same row", xterm, at(3, 80, true), 3, 78, "\r\x1b[77C"},
      {"without counts or column moves: steps", noCounts, at(12, 1), 12, 3, "\x1b[C\x1b[C"},
      {"without them, far: the absolute move", noCounts, at(2, 1), 2, 60, "\x1b[2;60H"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CursorMoves(c.caps).cheapest(c.from, c.row, c.column), c.move);
  }
}

}  // namespace
}  // namespace platform
