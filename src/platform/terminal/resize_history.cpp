/*
 * Computes how far a resize shifted the terminal's rows, predicted from cursor and history or
 * measured from the reported cursor row.
 */
#include "platform/terminal/resize_history.h"

#include <algorithm>

namespace platform {

int rowsMovedUp(const HeightChange& change) {
  if (change.newRows < change.oldRows) {
    const int lost = change.oldRows - change.newRows;
    const int cursor = std::clamp(change.cursorRow, 1, change.oldRows);
    // From 25 rows to 22 with the cursor on 24, one row below it absorbs part of the loss, giving
    // 2.
    return lost - std::min(lost, change.oldRows - cursor);
  }
  const auto gained = static_cast<std::uint64_t>(change.newRows - change.oldRows);
  return -static_cast<int>(std::min(gained, change.historyRows));
}

int rowsMovedUp(const ReportedResize& resize) {
  const int moved = resize.cursorRow - resize.reportedRow;
  if (resize.newRows != resize.oldRows) return moved;
  // At unchanged height, a cursor going from 10 to 12 gives -2, clamped to 0.
  if (resize.newColumns < resize.oldColumns) return std::max(moved, 0);
  if (resize.newColumns > resize.oldColumns) return std::min(moved, 0);
  return moved;
}

}  // namespace platform
