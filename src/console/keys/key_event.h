#pragma once
// A key as the console sees it, after the terminal's bytes have been decoded.
// A character key carries its code page 866 code (0 to 255, control codes
// included); every other key is named. The modifier-only keys and the lock,
// Pause and Print Screen keys exist for the key watcher: a key source that can
// report them sends them (a terminal under the kitty keyboard protocol does,
// a plain terminal never).

#include <cstdint>

#include "values/text.h"

namespace console {

using values::Byte;

enum class Key : std::uint8_t {
  character,  // `code` holds the character code
  up,
  down,
  left,
  right,
  home,
  end,
  pageUp,
  pageDown,
  insert,
  del,
  f1,
  f2,
  f3,
  f4,
  f5,
  f6,
  f7,
  f8,
  f9,
  f10,
  f11,
  f12,
  ctrlLeft,
  ctrlRight,
  ctrlHome,
  ctrlEnd,
  ctrlPageDown,
  ctrlBreak,
  // Keys that give no character and that only the key watcher looks at.
  shiftLeft,
  shiftRight,
  ctrlAlone,
  altAlone,
  capsLock,
  numLock,
  scrollLock,
  printScreen,
  unknown,  // a key or sequence without a meaning here
};

struct KeyEvent {
  Key key = Key::character;
  Byte code = 0;          // the character code when key == Key::character
  bool ctrl = false;      // Ctrl was held, where the source reports it
  bool alt = false;       // Alt was held, where the source reports it
  bool released = false;  // a key release, where the source reports it

  friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

// Shift, Ctrl or Alt alone, or a lock key: keys that give no character.
constexpr bool isModifierOrLock(Key key) {
  switch (key) {
    case Key::shiftLeft:
    case Key::shiftRight:
    case Key::ctrlAlone:
    case Key::altAlone:
    case Key::capsLock:
    case Key::numLock:
    case Key::scrollLock:
      return true;
    default:
      return false;
  }
}

constexpr KeyEvent characterKey(Byte code) {
  return KeyEvent{Key::character, code};
}
constexpr KeyEvent namedKey(Key key) {
  return KeyEvent{key, 0};
}

}  // namespace console
