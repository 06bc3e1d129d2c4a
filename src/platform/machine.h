#pragma once
// The Linux machine the game runs on, built in order and taken apart in
// reverse: the controlling terminal opened but not yet touched; the waiter
// every wait sleeps in; the signals watched (their descriptor and mask); the
// standard streams; the clock; the printer; the screen; and last raw mode,
// the renderer and the keyboard. It hands the console its devices and the
// program what it takes from the environment.
//
//   platform::Machine machine(codeset);
//   if (!machine.refusal().empty()) return machine.refuse();
//   const auto end = program::startProgram(machine.devices(), {machine.no87()});
//   return machine.finish(end.exitStatus, end.cursorRow, end.cursorColumn, end.hungUp);

#include <memory>
#include <optional>
#include <string>

#include "console/devices.h"
#include "platform/streams/stream_codeset.h"
#include "platform/terminal_session.h"

namespace platform {

class Machine {
 public:
  // Builds the machine, the redirected streams in `codeset` when given
  // (which must outlive it);
  // stops after opening the terminal when the game cannot be shown on it.
  explicit Machine(const std::optional<StreamCodeset>& codeset);
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // Why the game cannot run here, as one line for standard error; empty
  // when it can: the terminal cannot show the screen, or what puts it back
  // (the waiter's set, the signal descriptor) cannot be made. When not
  // empty, the terminal was not touched.
  const std::string& refusal() const { return refusal_; }
  // Writes the refusal and gives the exit status for it; the terminal is
  // left as it was found.
  int refuse() const;

  const console::Devices& devices() const { return devices_; }
  // NO87's value, as text in the streams' codeset like what they carry.
  std::optional<std::string> no87() const;

  // The end of the run: the stream output written out, the last frame with
  // the cursor at the console position (row, column), the terminal put back,
  // the printer given its time, a failed write of the output reported. Gives
  // the exit status: `exitStatus`, or 1 after a failed write where it is 0.
  // After a hang-up (`hungUp`) nothing more is written: the process ends as
  // SIGHUP ends it.
  int finish(int exitStatus, int row, int column, bool hungUp);

 private:
  struct Parts;  // everything built after the terminal's opening, in order

  TerminalSession session_;
  std::string refusal_;
  const std::optional<StreamCodeset>& codeset_;
  std::unique_ptr<Parts> parts_;
  console::Devices devices_;
};

}  // namespace platform
