// Puts the Linux platform together and runs the program on it.

#include <errno.h>

#include <optional>
#include <string>

#include "console/devices.h"
#include "platform/local_clock.h"
#include "platform/printer/standard_printer.h"
#include "platform/process.h"
#include "platform/signals.h"
#include "platform/streams/fd_streams.h"
#include "platform/streams/standard_streams.h"
#include "platform/terminal/frame_bell.h"
#include "platform/terminal_platform.h"
#include "program/command_line.h"
#include "program/program.h"

namespace {

// A failed write of standard output is reported in one line on standard
// error; it makes the status 1, unless the status already says more.
int withWriteError(int error, int status) {
  if (error == 0) return status;
  platform::writeAll(2, platform::writeErrorLine(error));
  return status == 0 ? 1 : status;
}

int tell(const program::EarlyAnswer& answer) {
  const int error = platform::writeAll(1, answer.standardOutput) ? 0 : errno;
  platform::writeAll(2, answer.standardError);
  return withWriteError(error, answer.exitStatus);
}

}  // namespace

int main(int argc, char** argv) {
  platform::ensureStandardDescriptors();
  // The command line and the stream codeset are checked before the terminal
  // is touched; the answer to the command line goes out as any filter's
  // output does, SIGPIPE as the program found it.
  if (const auto answer = program::answerCommandLine({argv + 1, argv + argc})) return tell(*answer);
  platform::defaultChildSignal();
  const bool brokenPipeIgnored = platform::ignoreBrokenPipe();
  const auto codesetName = platform::environmentValue(program::kCodesetVariable);
  const auto codeset = codesetName ? platform::StreamCodeset::named(*codesetName) : std::nullopt;
  if (codesetName && !codeset) return tell(program::refuseCodeset(*codesetName));
  platform::TerminalPlatform terminal;
  // A terminal that cannot show the screen is left as it was found.
  if (const std::string refusal = terminal.screenRefusal(); !refusal.empty()) {
    platform::writeAll(2, refusal);
    return 1;
  }
  // Signals are watched before the terminal goes into raw mode, so that none
  // can leave it raw.
  platform::SignalWatch signals(terminal, brokenPipeIgnored);
  platform::FdOutput output(1, &terminal.waiter(), &signals);
  platform::FdInput input(0, &output, &terminal.waiter());
  platform::StandardStreams streams(output, input, codeset);
  platform::LocalClock clock(terminal.waiter());
  platform::StandardPrinter printer = platform::StandardPrinter::ofThisSystem();
  console::Screen screen(terminal.width(), terminal.rows());
  terminal.attach(screen);
  // Keys typed while the output waits on a reader are taken, so that a break
  // still ends a game whose output nobody reads.
  if (terminal.keyboard() != nullptr && terminal.inputIsConsole() && !terminal.outputIsConsole()) {
    output.watchKeyboard(terminal.terminal()->fd());
  }

  // On the terminal the console's bell rings inside the frame.
  std::optional<platform::FrameBell> bell;
  if (terminal.outputIsConsole() && terminal.renderer() != nullptr) {
    bell.emplace(streams.output(), *terminal.renderer());
  }

  console::Devices devices;
  devices.screen = &screen;
  devices.output = bell ? &*bell : &streams.output();
  devices.printer = &printer;
  devices.clock = &clock;
  devices.keys = terminal.keyboard();
  devices.display = terminal.renderer();
  devices.outputIsStream = !terminal.outputIsConsole();
  devices.inputIsStream = !terminal.inputIsConsole();
  if (devices.inputIsStream) devices.input = &streams.input();

  // NO87's value is text in the streams' codeset, like what they carry.
  auto no87 = platform::environmentValue("NO87");
  if (no87 && codeset) no87 = codeset->textOf(*no87);
  const program::ProgramEnd end = program::startProgram(devices, {no87});
  streams.finish();
  terminal.finish(end.cursorRow, end.cursorColumn);
  terminal.restore();
  printer.finish();
  return withWriteError(output.writeError(), end.exitStatus);
}
