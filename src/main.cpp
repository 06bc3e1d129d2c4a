// Checks the command line, builds the machine and runs the program on it.

#include <errno.h>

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

}  // namespace

int main(int argc, char** argv) {
  platform::ensureStandardDescriptors();
  // The command line and the stream codeset are checked before the terminal
  // is touched; the answer to the command line goes out as any filter's
  // output does, SIGPIPE as the program found it.
  if (const auto answer = program::answerCommandLine({argv + 1, argv + argc})) return tell(*answer);
  const auto codesetName = platform::environmentValue(program::kCodesetVariable);
  const auto codeset = codesetName ? platform::StreamCodeset::named(*codesetName) : std::nullopt;
  if (codesetName && !codeset) return tell(program::refuseCodeset(*codesetName));
  platform::Machine machine(codeset);
  if (!machine.refusal().empty()) return machine.refuse();
  const program::ProgramEnd end = program::startProgram(machine.devices(), {machine.no87()});
  return machine.finish(end.exitStatus, end.cursorRow, end.cursorColumn, end.hungUp);
}
