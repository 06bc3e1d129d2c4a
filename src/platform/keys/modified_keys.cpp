// What a key means with Shift, Ctrl and Alt, for every form a terminal sends.
// The console keyboard gives a key of its own to most combinations, and the
// line editor names only a few of them; the rest beep there. So:
// - Shift with a cursor or editing key is the bare key;
// - Ctrl with Left, Right, Home, End and PgDn are the editor's Ctrl keys;
//   Ctrl-Del and Ctrl-Ins act as Del and Ins, Ctrl-F1 and Shift-F1 as F1,
//   Alt with Left, Right, Home and End as the bare key: what players of the
//   game have always found these keys do;
// - every other combination, and any with Super, Hyper or Meta, is a key
//   without a meaning.
#include <algorithm>
#include <initializer_list>

#include "platform/keys/key_forms.h"

namespace platform::key_sequences {
namespace {

using console::Key;
using console::KeyEvent;

constexpr int kShiftBit = 1;
constexpr int kAltBit = 2;
constexpr int kCtrlBit = 4;
constexpr int kOtherBits = 8 | 16 | 32;  // Super, Hyper, Meta
constexpr int kCapsLockBit = 64;
constexpr int kLockBits = kCapsLockBit | 128;  // Caps Lock, Num Lock
constexpr int kMostBits = 255;
constexpr int kReleaseEvent = 3;

bool isOneOf(Key key, std::initializer_list<Key> keys) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

bool isEditingKey(Key key) {
  return isOneOf(key, {Key::up, Key::down, Key::left, Key::right, Key::home, Key::end, Key::pageUp,
                       Key::pageDown, Key::insert, Key::del});
}

struct CtrlKey {
  Key key;
  Key withCtrl;
};

// clang-format off
constexpr CtrlKey kCtrlKeys[] = {
    {Key::left, Key::ctrlLeft},
    {Key::right, Key::ctrlRight},
    {Key::home, Key::ctrlHome},
    {Key::end, Key::ctrlEnd},
    {Key::pageDown, Key::ctrlPageDown},
    {Key::del, Key::del},
    {Key::insert, Key::insert},
    {Key::f1, Key::f1},
};
// clang-format on

Key ctrlKey(Key key) {
  const auto* row = std::find_if(std::begin(kCtrlKeys), std::end(kCtrlKeys),
                                 [&](const CtrlKey& k) { return k.key == key; });
  return row == std::end(kCtrlKeys) ? Key::unknown : row->withCtrl;
}

Key altKey(Key key) {
  return isOneOf(key, {Key::left, Key::right, Key::home, Key::end}) ? key : Key::unknown;
}

Key meaningOf(Key key, Modifiers m) {
  if (m.other) return Key::unknown;
  if (m.shift && !isEditingKey(key)) {
    const bool shiftF1 = key == Key::f1 && !m.ctrl && !m.alt;
    return shiftF1 ? Key::f1 : Key::unknown;
  }
  if (m.ctrl && m.alt) return Key::unknown;
  if (m.ctrl) return ctrlKey(key);
  if (m.alt) return altKey(key);
  return key;
}

}  // namespace

Modifiers modifiersOf(int parameter) {
  if (parameter <= 1) return {};
  const int bits = parameter - 1;
  if (bits > kMostBits) return Modifiers{false, false, false, true};
  const int held = bits & ~kLockBits;
  return Modifiers{(held & kShiftBit) != 0, (held & kAltBit) != 0, (held & kCtrlBit) != 0,
                   (held & kOtherBits) != 0, (bits & kCapsLockBit) != 0};
}

bool isRelease(int eventType) {
  return eventType == kReleaseEvent;
}

KeyEvent modifiedNamed(Key key, Modifiers m) {
  KeyEvent event{meaningOf(key, m), 0};
  event.ctrl = m.ctrl;
  event.alt = m.alt;
  return event;
}

KeyEvent withAlt(KeyEvent key) {
  const bool named = key.key != Key::character;
  key.key = named && !key.ctrl ? altKey(key.key) : Key::unknown;
  key.code = 0;
  key.alt = true;
  return key;
}

}  // namespace platform::key_sequences
