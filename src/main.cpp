// Puts the Linux platform together and runs the program on it.

#include <string>

#include "console/devices.h"
#include "platform/device_printer.h"
#include "platform/fd_streams.h"
#include "platform/local_clock.h"
#include "platform/process.h"
#include "platform/signals.h"
#include "platform/terminal_platform.h"
#include "program/program.h"

int main() {
  platform::ensureStandardDescriptors();
  platform::ignoreBrokenPipe();
  platform::TerminalPlatform terminal;
  // A terminal that cannot show the screen is left as it was found.
  if (const std::string refusal = terminal.screenRefusal(); !refusal.empty()) {
    platform::writeAll(2, refusal);
    return 1;
  }
  // Signals are watched before the terminal goes into raw mode, so that none
  // can leave it raw.
  platform::SignalWatch signals(terminal);
  platform::FdOutput output(1);
  platform::FdInput input(0, &output);
  platform::LocalClock clock;
  platform::DevicePrinter printer;
  console::Screen screen(terminal.width(), terminal.rows());
  terminal.attach(screen);
  if (signals.fd() >= 0) {
    input.watch(signals.fd(), [&signals] { signals.handle(); });
    output.watch(signals.fd(), [&signals] { signals.handle(); });
  }
  // Keys typed while the output waits on a reader are taken, so that a break
  // still ends a game whose output nobody reads.
  if (terminal.keyboard() != nullptr && terminal.inputIsConsole() && !terminal.outputIsConsole()) {
    output.watchKeyboard(terminal.terminal()->fd());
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
  return end.exitStatus;
}
