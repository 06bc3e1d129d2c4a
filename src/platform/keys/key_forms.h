#pragma once
// Details of the key decoder: how the parameters of a CSI sequence are read,
// what a key means with its modifiers, and the key codes of the keyboard
// protocol (kitty's `CSI code ; modifiers ; text u`). One modifier table
// serves every form, so a key with Shift, Ctrl or Alt means the same whether
// the terminal sends it in the xterm way or under the protocol.

#include <cstdint>
#include <optional>
#include <span>

#include "console/keys/key_event.h"

namespace platform::key_sequences {

// The largest number a parameter keeps; longer digit runs stop growing here
// instead of overflowing.
constexpr int kMaxParameter = 9999999;

// The parameters of a CSI sequence: fields split by ';', each of them split
// into sub-fields by ':'. Empty (sub-)fields are 0.
struct Fields {
  static constexpr int kMostFields = 3;
  static constexpr int kMostParts = 8;  // sub-fields of one field
  struct Field {
    int count = 0;  // sub-fields given; 0 for an empty field
    int parts[kMostParts] = {};
    int part(int i) const { return i < count ? parts[i] : 0; }
  };
  int count = 0;
  Field fields[kMostFields];
  const Field& field(int i) const {
    static const Field kEmpty;
    return i < count ? fields[i] : kEmpty;
  }
};

// Reads digits, ';' and ':'; nothing for any other byte (private markers,
// intermediates) or too many fields or sub-fields.
std::optional<Fields> readFields(std::span<const unsigned char> bytes);

// The modifiers of a key, from the xterm and protocol parameter: 1 plus 1
// for Shift, 2 for Alt, 4 for Ctrl, 8 Super, 16 Hyper, 32 Meta. Caps Lock
// (64) and Num Lock (128) only say that a lock is on and are masked out.
struct Modifiers {
  bool shift = false;
  bool alt = false;
  bool ctrl = false;
  bool other = false;     // Super, Hyper or Meta, which no console key has
  bool capsLock = false;  // the lock is on: letters typed without text flip case
};
Modifiers modifiersOf(int parameter);

// A release or a repeat, from the event sub-field (1 press, 2 repeat,
// 3 release).
bool isRelease(int eventType);

// A named key (cursor, editing and function keys) with its modifiers: with
// Shift the cursor and editing keys are the bare key; Ctrl gives the Ctrl
// keys the editor knows; every other combination is Key::unknown. `ctrl` and
// `alt` of the result tell the modifiers.
console::KeyEvent modifiedNamed(console::Key key, Modifiers m);

// The key as it means with Alt added to its modifiers, for a key sent after
// an Esc: Alt with Left, Right, Home and End is the bare key, Alt with any
// other key, a character included, or with a Ctrl key is Key::unknown.
console::KeyEvent withAlt(console::KeyEvent key);

// A key of the protocol's `CSI ... u` form: `code` with its alternate keys,
// modifiers, event type and associated text.
console::KeyEvent protocolKey(const Fields& fields);

}  // namespace platform::key_sequences
