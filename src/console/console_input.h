#pragma once
// The console's input: the keyboard with the key watcher in front of it,
// when there is a terminal, and the road line input takes, chosen once when
// it is built: the keyboard, or redirected standard input (drawn on the
// screen, or silent when output is redirected too). It offers what the
// services and the ways out need: a line edited and the closing key wait.

#include <cstdint>
#include <optional>
#include <variant>

#include "console/devices.h"
#include "console/keys/key_watcher.h"
#include "console/line_input/keyboard_input.h"
#include "console/line_input/stream_input.h"
#include "console/way_out.h"
#include "values/text.h"

namespace console {

class Console;

class ConsoleInput {
 public:
  // Built on the console's devices, after the console.
  explicit ConsoleInput(Console& console);
  ConsoleInput(const ConsoleInput&) = delete;
  ConsoleInput& operator=(const ConsoleInput&) = delete;

  // Lets the player edit one line on the input road and gives it; leaves
  // the program on a break or at the end of redirected input.
  values::Text editLine(CallSite site);
  // The closing key wait: the screen shown and output flushed, it returns at
  // the first key pressed after the call, which stays unread, or once the
  // limit of `seconds` has passed; at once without a keyboard.
  void waitForKey(std::int32_t seconds);

  // The watched keyboard, null without a terminal: for the hold before the
  // program ends.
  WatchedKeys* keyboard() { return keys_ ? &*keys_ : nullptr; }
  // The watcher's flags, one set for the whole run.
  const KeyWatchState& watchState() const { return watch_; }

 private:
  using Road = std::variant<KeyboardInput, StreamInput, SilentStreamInput>;
  static Road roadFor(const Devices& devices, WatchedKeys* keys);

  Console& console_;
  KeyWatchState watch_;  // all flags clear at start; a restart keeps them
  std::optional<WatchedKeys> keys_;
  Road road_;
};

}  // namespace console
