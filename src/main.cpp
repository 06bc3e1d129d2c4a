// Puts the Linux platform together and runs the program on it.

#include <optional>
#include <string>

#include "console/devices.h"
#include "platform/local_clock.h"
#include "platform/printer/standard_printer.h"
#include "platform/process.h"
#include "platform/signals.h"
#include "platform/streams/fd_streams.h"
#include "platform/streams/standard_streams.h"
#include "platform/terminal_platform.h"
#include "program/command_line.h"
#include "program/program.h"

namespace {

int tell(const program::EarlyAnswer& answer) {
  platform::writeAll(1, answer.standardOutput);
  platform::writeAll(2, answer.standardError);
  return answer.exitStatus;
}

}  // namespace

int main(int argc, char** argv) {
  platform::ensureStandardDescriptors();
  platform::ignoreBrokenPipe();
  // The command line and the stream codeset are checked before the terminal
  // is touched.
  if (const auto answer = program::answerCommandLine({argv + 1, argv + argc})) return tell(*answer);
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
  platform::SignalWatch signals(terminal);
  platform::FdOutput output(1, &terminal.waiter());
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

  console::Devices devices;
  devices.screen = &screen;
  devices.output = &streams.output();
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
  return end.exitStatus;
}
