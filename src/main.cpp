// Puts the Linux platform together and runs the program on it.

#include "console/devices.h"
#include "platform/fd_streams.h"
#include "platform/local_clock.h"
#include "platform/process.h"
#include "platform/signals.h"
#include "platform/standard_printer.h"
#include "platform/terminal_platform.h"
#include "program/program.h"

int main() {
  platform::ensureStandardDescriptors();
  platform::ignoreBrokenPipe();
  platform::TerminalPlatform terminal;
  // Signals are watched before the terminal goes into raw mode, so that none
  // can leave it raw.
  platform::SignalWatch signals(terminal);
  platform::FdOutput output(1);
  platform::FdInput input(0, &output);
  platform::LocalClock clock;
  platform::StandardPrinter printer = platform::StandardPrinter::ofThisSystem();
  console::Screen screen(terminal.width(), terminal.rows());
  terminal.attach(screen);
  if (signals.fd() >= 0) {
    input.watch(signals.fd(), [&signals] { signals.handle(); });
    output.watch(signals.fd(), [&signals] { signals.handle(); });
  }

  console::Devices devices;
  devices.screen = &screen;
  devices.output = &output;
  devices.printer = &printer;
  devices.clock = &clock;
  devices.keys = terminal.keyboard();
  devices.display = terminal.renderer();
  devices.outputIsStream = !terminal.outputIsConsole();
  devices.inputIsStream = !terminal.inputIsConsole();
  if (devices.inputIsStream) devices.input = &input;

  const program::ProgramEnd end =
      program::startProgram(devices, {platform::environmentValue("NO87")});
  output.flush();
  input.giveBack();
  terminal.finish(end.cursorRow, end.cursorColumn);
  terminal.restore();
  printer.finish();
  return end.exitStatus;
}
