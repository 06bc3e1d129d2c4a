// Puts the Linux platform together and runs the program on it.

#include "console/devices.h"
#include "platform/device_printer.h"
#include "platform/fd_streams.h"
#include "platform/local_clock.h"
#include "platform/process.h"
#include "program/program.h"

int main() {
  platform::ignoreBrokenPipe();
  platform::FdOutput output(1);
  platform::FdInput input(0);
  platform::LocalClock clock;
  platform::DevicePrinter printer;
  console::Screen screen(80, 25);

  console::Devices devices;
  devices.screen = &screen;
  devices.output = &output;
  devices.input = &input;
  devices.printer = &printer;
  devices.clock = &clock;
  devices.outputIsStream = true;
  devices.inputIsStream = true;

  const int status = program::startProgram(devices, {platform::environmentValue("NO87")});
  output.flush();
  input.giveBack();
  return status;
}
