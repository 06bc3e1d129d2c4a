// Checks the command line, builds the machine and runs the program on it.

#include <errno.h>

#include <exception>
#include <new>
#include <optional>

#include "platform/machine.h"
#include "platform/process.h"
#include "platform/streams/fd_streams.h"
#include "program/command_line.h"
#include "program/program.h"

namespace {

int tell(const program::EarlyAnswer& answer) {
  const int error = platform::writeAll(1, answer.standardOutput) ? 0 : errno;
  platform::writeAll(2, answer.standardError);
  return platform::withWriteError(error, answer.exitStatus);
}

int play(const std::optional<platform::StreamCodeset>& codeset) {
  platform::Machine machine(codeset);
  if (!machine.refusal().empty()) return machine.refuse();
  const program::ProgramEnd end = program::startProgram(machine.devices(), {machine.no87()});
  return machine.finish(end.exitStatus, end.cursorRow, end.cursorColumn, end.hungUp);
}

// An exception that reaches this far (memory ran out, say) ends the game in
// order: the machine's destructor has put the terminal back on the way here,
// one line goes to standard error, and the status is 1. The game cannot go
// on from any of them, so nothing is caught anywhere else but the way out.
int fail(const std::exception& failure) {
  const bool outOfMemory = dynamic_cast<const std::bad_alloc*>(&failure) != nullptr;
  platform::writeAll(2, "bulls-and-cows: ");
  platform::writeAll(2, outOfMemory ? "out of memory" : failure.what());
  platform::writeAll(2, "\n");
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  platform::ensureStandardDescriptors();
  try {
    // The command line and the stream codeset are checked before the
    // terminal is touched; the answer to the command line goes out as any
    // filter's output does, SIGPIPE as the program found it.
    if (const auto answer = program::answerCommandLine({argv + 1, argv + argc})) {
      return tell(*answer);
    }
    const auto codesetName = platform::environmentValue(program::kCodesetVariable);
    const auto codeset = codesetName ? platform::StreamCodeset::named(*codesetName) : std::nullopt;
    if (codesetName && !codeset) return tell(program::refuseCodeset(*codesetName));
    return play(codeset);
  } catch (const std::exception& failure) {
    return fail(failure);
  }
}
