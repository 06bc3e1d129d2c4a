#pragma once
// The common exit steps of every way out, and what each way out writes.

#include "console/console.h"
#include "console/keys/key_watcher.h"
#include "console/way_out.h"
#include "program/program.h"

namespace program {

class WaysOut {
 public:
  // `keys` is the watched keyboard, null when there is none.
  WaysOut(console::Console& console, console::WatchedKeys* keys, ProgramState& state)
      : console_(console), keys_(keys), state_(state) {}

  // Each runs the exit steps and gives the exit status for the process.
  int endProgram();
  int breakProgram();
  int reportFatalError(values::ErrorNumber error, console::CallSite site);

 private:
  int leaveProgram();
  void holdForKey();
  void waitForCharacterKey();
  void show();

  console::Console& console_;
  console::WatchedKeys* keys_;
  ProgramState& state_;
};

}  // namespace program
