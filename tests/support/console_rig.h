#pragma once
// The console as the program puts it together, over in-memory devices: the
// console, then its input with the key watcher and the input road chosen
// from the devices. Tests of line input, the editor and the watcher share it,
// and so do the fuzz targets (it needs no test framework).

#include <string>
#include <vector>

#include "console/console.h"
#include "console/console_input.h"
#include "console/line_input/read_line.h"
#include "console/position.h"
#include "support/fake_devices.h"

namespace support {

struct ConsoleRig {
  explicit ConsoleRig(const console::Devices& machineDevices)
      : devices(machineDevices), console(devices), input(console) {}
  // On the machine's devices, with `keys` in place of its scripted keyboard
  // when given.
  explicit ConsoleRig(FakeMachine& machine, console::KeySource* keys = nullptr)
      : ConsoleRig(withKeys(machine.devices(), keys)) {}

  // Line input as the game asks for it: the prompt, "? ", one item.
  std::string readLine(const console::InputRequest& request, console::CallSite site);
  // One line edited on the input road.
  std::string editLine(console::CallSite site);
  // Edits lines until the input leaves; gives them, and the way out in `way`.
  std::vector<std::string> editLines(console::WayOut& way, console::CallSite site);

  // The keyboard road over the watched keys, for a test that drives an
  // editor of its own.
  console::KeyboardInput keyboardInput() { return {input.keyboard(), devices.output}; }
  console::Position position() const {
    return {console.state().cursorRow, console.state().cursorColumn};
  }

  console::Devices devices;
  console::Console console;
  console::ConsoleInput input;

 private:
  static console::Devices withKeys(console::Devices d, console::KeySource* keys) {
    if (keys != nullptr) d.keys = keys;
    return d;
  }
};

}  // namespace support
