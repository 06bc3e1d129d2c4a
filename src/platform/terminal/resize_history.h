#pragma once
// What a terminal does with its rows when its height changes, as tmux, xterm
// and kitty were measured to do it. A shorter terminal first drops the rows
// below its cursor and then pushes its top rows into its history, so that
// the cursor's row stays on the screen. A taller one adds blank rows at the
// bottom; tmux and xterm first pull rows back from their history into the
// top of the screen, as many as it holds, kitty does not.

#include <cstdint>

namespace platform {

struct HeightChange {
  int oldRows = 0;
  int newRows = 0;
  int cursorRow = 1;              // the terminal's cursor before the change, from 1
  std::uint64_t historyRows = 0;  // the rows the terminal's history is known to hold
  bool growthPullsHistory = true;
};

// How far the terminal's rows moved up: positive when that many went into
// its history, negative when that many came back from it.
int rowsMovedUp(const HeightChange& change);

}  // namespace platform
