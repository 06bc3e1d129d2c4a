/*
 * Checks how many rows a resize moved up: worked out from the heights, cursor row and history when
 * there is no cursor report, and from the cursor's rows before and after when there is one. Both
 * tables count rows pushed up as positive and rows pulled back as negative.
 */
#include "platform/terminal/resize_history.h"

#include <gtest/gtest.h>

namespace {

using platform::HeightChange;
using platform::ReportedResize;
using platform::rowsMovedUp;

TEST(ResizeHistory, WithoutAReportRowsMoveAsTmuxMovesThem) {
  struct Case {
    const char* what;
    HeightChange change;
    int movedUp;
  };
  // Old height, new height, cursor row from 1, rows of history. From 25 to 22 with the cursor on
  // 24, one of the three surplus rows lies below it and is dropped, so two are pushed.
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

// With a report the rows moved as far as the cursor did, except where a
// reflow to a new width moved the cursor among the rows it split or joined.
TEST(ResizeHistory, WithAReportRowsMoveAsTheCursorDid) {
  struct Case {
    const char* what;
    ReportedResize resize;
    int movedUp;
  };
  // Columns, heights and cursor row, each old then new. At an unchanged height, narrowing that
  // takes the cursor down (11 to 13) counts 0, but up (24 to 22) counts 2; widening mirrors this.
  const Case cases[] = {
      {"shorter, the blank row below the cursor dropped (xterm)", {80, 80, 25, 22, 24, 22}, 2},
      {"shorter, the bottom kept (rxvt-unicode)", {80, 80, 25, 22, 24, 21}, 3},
      {"taller, rows pulled back", {80, 80, 22, 25, 21, 24}, -3},
      {"taller, blank rows added (kitty)", {80, 80, 22, 25, 22, 22}, 0},
      {"the same size, moved all the same", {80, 80, 25, 25, 24, 20}, 4},
      {"narrower, rows above split (kitty)", {80, 40, 25, 25, 11, 13}, 0},
      {"narrower, rows pushed", {80, 40, 25, 25, 24, 22}, 2},
      {"wider, rows joined", {40, 80, 25, 25, 13, 11}, 0},
      {"wider, rows pulled back", {40, 80, 25, 25, 20, 24}, -4},
      {"narrower and shorter at once", {80, 60, 25, 22, 24, 25}, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(rowsMovedUp(c.resize), c.movedUp) << c.what;
}

}  // namespace
