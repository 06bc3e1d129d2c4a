#pragma once
// The program's life around the game: start, restart and the three ways out.
// This is the one place that catches a way out.

#include <cstdint>
#include <optional>
#include <string>

#include "console/devices.h"

namespace program {

struct ProgramState {
  std::uint8_t exitStatus = 0;    // handed to the system at the end; 255 after a fatal error
  std::uint16_t errorNumber = 0;  // the error or message being reported; a hold follows while set
};

// What the program takes from its environment.
struct Environment {
  std::optional<std::string> no87;  // the value of NO87, when it is set
};

// How a run ended: the exit status and the console position, where the
// terminal's cursor is to be left; or the terminal has hung up, and the
// process is to end as its hang-up signal ends it.
struct ProgramEnd {
  int exitStatus = 0;
  int cursorRow = 1;
  int cursorColumn = 1;
  bool hungUp = false;
};

// Runs the program on the machine given, from its start to its end. The
// caller puts the terminal back and exits with the status.
ProgramEnd startProgram(const console::Devices& devices, const Environment& environment);

}  // namespace program
