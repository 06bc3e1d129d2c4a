#include "platform/terminal/resize_history.h"

#include <gtest/gtest.h>

namespace {

using platform::HeightChange;
using platform::rowsMovedUp;

TEST(ResizeHistory, WithoutAReportRowsMoveAsTmuxMovesThem) {
  struct Case {
    const char* what;
    HeightChange change;
    int movedUp;
  };
  const Case cases[] = {
      {"shorter, the rows below the cursor go first", {25, 22, 5, 40}, 0},
      {"shorter, the cursor on row 24: one dropped, two pushed", {25, 22, 24, 40}, 2},
      {"shorter, the cursor on the last row: all pushed", {25, 22, 25, 40}, 3},
      {"down to one row, the cursor on row 7 of 8", {8, 1, 7, 0}, 6},
      {"a cursor below the old bottom counts as on it", {25, 20, 40, 0}, 5},
      {"taller, as many rows back as the history holds", {22, 25, 20, 40}, -3},
      {"taller, a history shorter than the growth", {25, 30, 24, 2}, -2},
      {"the same height", {25, 25, 24, 40}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(rowsMovedUp(c.change), c.movedUp) << c.what;
}

}  // namespace
