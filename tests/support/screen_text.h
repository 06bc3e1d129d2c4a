#pragma once
// The screen model as a player would read it, in UTF-8, so that a failing
// test prints what the screen shows.

#include <string>
#include <vector>

#include "console/console.h"
#include "console/output/screen.h"
#include "console/position.h"
#include "support/print_position.h"

namespace support {

// The characters of one row (from 1), trailing blanks cut.
std::string screenRow(const console::Screen& screen, int row);
// Every row, top to bottom, each as screenRow gives it.
std::vector<std::string> screenRows(const console::Screen& screen);

// The console position, for comparing in one expectation.
inline console::Position cursorOf(const console::Console& c) {
  return {c.state().cursorRow, c.state().cursorColumn};
}

}  // namespace support
