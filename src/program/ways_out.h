#pragma once
// The common exit steps of every way out, and what each way out writes.

#include "console/console.h"
#include "console/way_out.h"
#include "program/program.h"

namespace program {

class WaysOut {
 public:
  WaysOut(console::Console& console, ProgramState& state) : console_(console), state_(state) {}

  // Each runs the exit steps and gives the exit status for the process.
  int endProgram();
  int breakProgram();
  int reportFatalError(values::ErrorNumber error, console::CallSite site);

 private:
  int leaveProgram();
  void holdForKey();
  void waitForCharacterKey();

  console::Console& console_;
  ProgramState& state_;
};

}  // namespace program
