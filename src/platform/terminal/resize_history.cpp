#include "platform/terminal/resize_history.h"

#include <algorithm>

namespace platform {

int rowsMovedUp(const HeightChange& change) {
  if (change.newRows < change.oldRows) {
    const int lost = change.oldRows - change.newRows;
    const int cursor = std::clamp(change.cursorRow, 1, change.oldRows);
    return lost - std::min(lost, change.oldRows - cursor);
  }
  const auto gained = static_cast<std::uint64_t>(change.newRows - change.oldRows);
  return -static_cast<int>(std::min(gained, change.historyRows));
}

}  // namespace platform
