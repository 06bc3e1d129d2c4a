// Random keys or random redirected input into the line editor, line after
// line: no crash and no undefined behaviour (the sanitizers watch), every
// finished line within 255 bytes and free of zero bytes and of layout bytes
// (tab, line feed, vertical tab, form feed, carriage return: the stream
// writes the finished line without looking for them), the console
// position inside the screen, and, while the window can hold a whole line,
// the screen showing "? " and the line each time the editor waits.
//
// Input: the first byte picks the screen (80 x 25, 20 x 16, 9 x 3 or 1 x 2)
// and whether the bytes are redirected input (then every further byte is
// one input byte) or keys. Keys come as pairs (kind, value): kind 0 to 1 a
// character key with that code, 2 a named key, 3 the end of a burst of
// typed-ahead keys.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <type_traits>

#include "console/console.h"
#include "console/line_input/line_editor.h"
#include "support/burst_keys.h"
#include "support/console_rig.h"
#include "support/fake_devices.h"

namespace {

using console::Key;
using console::KeyEvent;

void require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

// The bursts of keys; the editor is checked at each read that finds no
// typed-ahead run collected and not yet put.
struct FuzzKeys : support::BurstKeys {
  const console::LineEditState* editor = nullptr;  // the state of the editor reading
  const console::KeyboardInput* input = nullptr;   // the keyboard it reads, when it does
  console::Console* console = nullptr;

  KeyEvent readKey() override {
    if (editor != nullptr && (input == nullptr || !input->midRun())) check();
    return BurstKeys::readKey();
  }

  void check() const {
    const console::LineEditState& s = *editor;
    require(s.line.size() <= console::kMaxLineLength, "line too long");
    require(s.cursor <= s.line.size(), "cursor past the line");
    const console::ConsoleState& c = console->state();
    const int width = c.screenWidth;
    if (width * c.windowBottom < 2 + 255 + 1) return;
    std::string expected = "? " + s.line;
    expected.resize(static_cast<std::size_t>(width * c.windowBottom), ' ');
    for (int i = 0; i < static_cast<int>(expected.size()); ++i) {
      const console::Byte shown = console->screen().cell(1 + i / width, 1 + i % width).character;
      require(shown == static_cast<console::Byte>(expected[static_cast<std::size_t>(i)]),
              "the screen does not show the line");
    }
    const int offset = 2 + static_cast<int>(s.cursor);
    require(c.cursorRow == 1 + offset / width && c.cursorColumn == 1 + offset % width,
            "the cursor is not at the cursor index");
  }
};

constexpr Key kNamed[] = {
    Key::up,        Key::down,      Key::left,     Key::right,   Key::home,         Key::end,
    Key::pageUp,    Key::pageDown,  Key::insert,   Key::del,     Key::f1,           Key::f12,
    Key::ctrlLeft,  Key::ctrlRight, Key::ctrlHome, Key::ctrlEnd, Key::ctrlPageDown, Key::ctrlBreak,
    Key::shiftLeft, Key::numLock,   Key::unknown};

void scriptKeys(FuzzKeys& keys, const std::uint8_t* data, std::size_t size) {
  keys.bursts.emplace_back();
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    const int kind = data[i] % 4;
    if (kind == 3) {
      keys.bursts.emplace_back();
    } else if (kind == 2) {
      keys.bursts.back().push_back(console::namedKey(kNamed[data[i + 1] % std::size(kNamed)]));
    } else {
      keys.bursts.back().push_back(console::characterKey(data[i + 1]));
    }
  }
}

struct Shape {
  int width;
  int rows;
};
constexpr Shape kShapes[] = {{80, 25}, {20, 16}, {9, 3}, {1, 2}};

// Reads lines until the input ends; a break starts the next line.
template <typename Input>
void editLines(console::Console& console, Input& input, FuzzKeys& keys) {
  for (;;) {
    console.putChar('?');
    console.putChar(' ');
    console::LineEditor<Input> editor(console, input, console::CallSite{});
    keys.editor = &editor.state();
    if constexpr (std::is_same_v<Input, console::KeyboardInput>) keys.input = &input;
    keys.console = &console;
    try {
      const values::Text line = editor.run();
      require(line.length() <= 255 && line.bytes().find('\0') == std::string_view::npos,
              "a bad finished line");
      require(line.bytes().find_first_of("\t\n\v\f\r") == std::string_view::npos,
              "a layout byte in the finished line");
    } catch (const console::WayOut& way) {
      if (way.kind != console::WayOutKind::breakKey) return;
    }
    keys.editor = nullptr;
    const console::ConsoleState& c = console.state();
    require(c.cursorRow >= 1 && c.cursorRow <= c.screenRows, "row outside the screen");
    require(c.cursorColumn >= 1 && c.cursorColumn <= c.screenWidth + 1, "column outside");
    console.clearScreen();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const Shape shape = kShapes[data[0] % 4];
  const bool redirected = (data[0] & 4) != 0;
  support::FakeMachine machine(shape.width, shape.rows);
  machine.input.bytes.assign(reinterpret_cast<const char*>(data + 1), size - 1);
  machine.input.byteByByte = true;
  machine.inputIsStream = redirected;
  FuzzKeys keys;
  console::Devices devices = machine.devices();
  devices.keys = &keys;
  if (!redirected) scriptKeys(keys, data + 1, size - 1);
  support::ConsoleRig rig(devices);
  console::KeyboardInput keyboard = rig.keyboardInput();
  console::StreamInput stream(devices.input);
  try {
    if (redirected) {
      editLines(rig.console, stream, keys);
    } else {
      editLines(rig.console, keyboard, keys);
    }
  } catch (const support::BurstKeys::Exhausted&) {
  }
  return 0;
}
