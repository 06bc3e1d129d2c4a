/*
 * Builds each candidate move as a string and keeps the one with the fewest bytes. A Move without a
 * value means the terminal cannot make it, and joined() passes that on, so a route with one
 * impossible leg drops out of the comparison. An empty string is a possible move that costs
 * nothing.
 */
#include "platform/terminal/cursor_moves.h"

namespace platform {
namespace {

std::string repeated(const std::string& step, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += step;
  return out;
}

// A move that may be impossible (the terminal lacks its capability).
using Move = std::optional<std::string>;

// On a tie `a` stays, so the earlier candidate wins.
Move shorter(const Move& a, const Move& b) {
  if (!a) return b;
  return b && b->size() < a->size() ? b : a;
}

Move joined(const Move& a, const Move& b) {
  if (!a || !b) return std::nullopt;
  return *a + *b;
}

}  // namespace

std::string CursorMoves::cheapest(const KnownCursor& cursor, int row, int column) const {
  // Positions count from 1 here but from 0 in terminfo's parameters, hence the subtraction.
  Move best = row == 1 && column == 1 && !caps_.home.empty()
                  ? Move(caps_.home)
                  : withParameters(caps_.moveTo, row - 1, column - 1);
  if (cursor.known && !cursor.pendingWrap) {
    if (cursor.at.row == row && cursor.at.column == column) return {};
    best =
        shorter(best, joined(vertical(cursor.at.row, row), horizontal(cursor.at.column, column)));
  }
  // With xterm's strings, (5, 40) to (6, 1) is CR and LF, 2 bytes against 6 for the absolute move.
  if (cursor.known && !caps_.carriageReturn.empty()) {
    best = shorter(best, joined(Move(caps_.carriageReturn),
                                joined(vertical(cursor.at.row, row), horizontal(1, column))));
  }
  return best.value_or(std::string());
}

Move CursorMoves::vertical(int from, int to) const {
  if (from == to) return std::string();
  const Move absolute = withParameters(caps_.toRow, to - 1);
  if (to < from) return relative(from - to, caps_.up1, caps_.up, absolute);
  return relative(to - from, caps_.down1, caps_.down, absolute);
}

Move CursorMoves::horizontal(int from, int to) const {
  if (from == to) return std::string();
  const Move absolute = withParameters(caps_.toColumn, to - 1);
  if (to < from) return relative(from - to, caps_.left1, caps_.left, absolute);
  return relative(to - from, caps_.right1, caps_.right, absolute);
}

// The shortest of `count` single steps, one step of `count`, and the
// absolute move, of those the terminal has.
Move CursorMoves::relative(int count, const std::string& step, const std::string& many,
                           const Move& absolute) const {
  Move best = shorter(withParameters(many, count), absolute);
  // Three cells left are three BS, 3 bytes against 4 for ESC [ 3 D; at four the sizes tie and the
  // counted form stays.
  if (!step.empty() && (!best || step.size() * static_cast<size_t>(count) < best->size())) {
    best = repeated(step, count);
  }
  return best;
}

// A capability with its parameters, or nothing when the terminal lacks it.
Move CursorMoves::withParameters(const std::string& capability, int first, int second) const {
  if (capability.empty()) return std::nullopt;
  return caps_.expand(capability, first, second);
}

}  // namespace platform
