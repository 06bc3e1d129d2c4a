/*
 * Builds the watched keyboard and picks the input road once, then runs each line edit on that road
 * by its own type, and puts screen and output in order before the closing wait.
 */
#include "console/console_input.h"

#include "console/console.h"
#include "console/line_input/line_editor.h"

namespace console {

namespace {

std::optional<WatchedKeys> watchedKeyboard(Console& console, KeyWatchState& watch) {
  const Devices& devices = console.devices();
  if (devices.keys == nullptr) return std::nullopt;
  return std::optional<WatchedKeys>(std::in_place, *devices.keys, watch,
                                    console.state().printerEcho, devices.printer, devices.display);
}

}  // namespace

// Members are built in declaration order: road_ may keep the pointer into keys_ that keyboard()
// gives, so keys_ must stay declared before it, and watch_ before keys_.
ConsoleInput::ConsoleInput(Console& console)
    : console_(console),
      keys_(watchedKeyboard(console, watch_)),
      road_(roadFor(console.devices(), keyboard())) {}

ConsoleInput::Road ConsoleInput::roadFor(const Devices& devices, WatchedKeys* keys) {
  if (!devices.inputIsStream) return KeyboardInput(keys, devices.output);
  if (devices.outputIsStream) return SilentStreamInput(devices.input);
  return StreamInput(devices.input);
}

values::Text ConsoleInput::editLine(CallSite site) {
  return std::visit([&](auto& road) { return console::editLine(console_, road, site); }, road_);
}

void ConsoleInput::waitForKey(std::int32_t seconds) {
  if (!keys_) return;
  // Hiding the cursor changes only the screen model, so it must come before present().
  console_.showCursor(false);
  console_.present();
  keys_->flushOutput(*console_.devices().output);
  keys_->waitForKey(seconds);
}

}  // namespace console
