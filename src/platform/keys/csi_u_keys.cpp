// The keys of the keyboard protocol (kitty's): `CSI code[:shifted[:base]]
// ; modifiers[:event] ; text u`. `code` is the key's own character (its
// lower-case form) or a code of the private use area for the keys that give
// none; `shifted` is what it gives with Shift, `base` the key at the same
// place on the US layout; `text` is what the key types, as code points.
//
// What each key becomes:
// - a key that types something: its character in code page 866, from the
//   text (so Shift, Caps Lock and a Russian layout type what they show),
//   else from the key with Shift; Ctrl with a letter its control code, taken
//   from the US-layout key so that it works on every layout;
// - Enter, Tab, Esc and Backspace their control codes, Ctrl-Enter Ctrl-J;
// - the keypad its characters and cursor keys;
// - Shift, Ctrl, Alt and the lock keys alone the keys the watcher knows;
//   Pause is Ctrl with Num Lock (the pause), Ctrl-Pause and Ctrl-Scroll Lock
//   are Ctrl-Break;
// - releases the same keys with `released` set; repeats the key again.
#include <algorithm>
#include <optional>

#include "platform/keys/key_forms.h"
#include "values/cp866.h"

namespace platform::key_sequences {
namespace {

using console::characterKey;
using console::Key;
using console::KeyEvent;

constexpr int kTab = 9;
constexpr int kEnter = 13;
constexpr int kEsc = 27;
constexpr int kBackspace = 127;
constexpr int kCtrlH = 8;
constexpr int kCtrlJ = 10;
constexpr int kKeypadEnter = 57414;

enum class Form : std::uint8_t {
  named,       // a cursor or editing key
  typed,       // a key of the keypad that types `typed`
  alone,       // a modifier or lock key, Print Screen: only the watcher looks at it
  pause,       // Pause
  scrollLock,  // Scroll Lock, which is Break with Ctrl
};

struct ProtocolCode {
  int code;
  Form form;
  Key key = Key::unknown;
  unsigned char typed = 0;
};

constexpr ProtocolCode named(int code, Key key) {
  return {code, Form::named, key};
}
constexpr ProtocolCode typed(int code, unsigned char c) {
  return {code, Form::typed, Key::unknown, c};
}
constexpr ProtocolCode alone(int code, Key key) {
  return {code, Form::alone, key};
}

constexpr ProtocolCode kProtocolCodes[] = {
    alone(57358, Key::capsLock),
    {57359, Form::scrollLock, Key::scrollLock},
    alone(57360, Key::numLock),
    alone(57361, Key::printScreen),
    {57362, Form::pause, Key::numLock},
    typed(57399, '0'),
    typed(57400, '1'),
    typed(57401, '2'),
    typed(57402, '3'),
    typed(57403, '4'),
    typed(57404, '5'),
    typed(57405, '6'),
    typed(57406, '7'),
    typed(57407, '8'),
    typed(57408, '9'),
    typed(57409, '.'),
    typed(57410, '/'),
    typed(57411, '*'),
    typed(57412, '-'),
    typed(57413, '+'),
    typed(57415, '='),
    typed(57416, ','),
    named(57417, Key::left),
    named(57418, Key::right),
    named(57419, Key::up),
    named(57420, Key::down),
    named(57421, Key::pageUp),
    named(57422, Key::pageDown),
    named(57423, Key::home),
    named(57424, Key::end),
    named(57425, Key::insert),
    named(57426, Key::del),
    alone(57441, Key::shiftLeft),
    alone(57442, Key::ctrlAlone),
    alone(57443, Key::altAlone),
    alone(57447, Key::shiftRight),
    alone(57448, Key::ctrlAlone),
    alone(57449, Key::altAlone),
    alone(57453, Key::altAlone),  // AltGr (ISO Level 3 Shift) is the right-hand Alt
    alone(57454, Key::altAlone),  // ISO Level 5 Shift
};

KeyEvent flagged(Key key, Modifiers m) {
  KeyEvent event{key, 0};
  event.ctrl = m.ctrl;
  event.alt = m.alt;
  return event;
}

KeyEvent character(char32_t c, Modifiers m) {
  const std::optional<values::Byte> code = values::unicodeToCp866(c);
  return code && *code >= 32 ? characterKey(*code) : flagged(Key::unknown, m);
}

// Ctrl with a key of the US layout: the control code the console keyboard
// gives for it, or nothing.
std::optional<values::Byte> controlCodeOf(int key) {
  if (key >= 'A' && key <= 'Z') key += 'a' - 'A';
  if (key >= 'a' && key <= 'z') return static_cast<values::Byte>(key - 'a' + 1);
  switch (key) {
    case '[':
      return 27;
    case '\\':
      return 28;
    case ']':
      return 29;
    case '2':
    case '@':
      return 0;
    case '6':
    case '^':
      return 30;
    case '-':
    case '_':
      return 31;
    default:
      return std::nullopt;
  }
}

// Enter, Tab, Esc and Backspace; Shift leaves them as they are, except Tab.
std::optional<KeyEvent> controlKey(int code, Modifiers m) {
  if (code == kKeypadEnter) code = kEnter;
  if (code == kCtrlH) code = kBackspace;
  if (code != kEnter && code != kTab && code != kEsc && code != kBackspace) return std::nullopt;
  const bool bare = !m.ctrl && !m.alt && !m.other && (!m.shift || code != kTab);
  if (bare) return characterKey(static_cast<values::Byte>(code == kBackspace ? kCtrlH : code));
  const bool ctrlEnter = code == kEnter && m.ctrl && !m.alt && !m.other;
  if (ctrlEnter) return characterKey(kCtrlJ);
  return flagged(Key::unknown, m);
}

// A key that types a character: `key` is the key's own code, with its
// Shift form and US-layout key; `text` what the terminal says it types.
// The letter in the other case (Latin and Cyrillic); any other code as it is.
int otherCase(int c) {
  if ((c >= 'a' && c <= 'z') || (c >= 0x430 && c <= 0x44F)) return c - 32;
  if ((c >= 'A' && c <= 'Z') || (c >= 0x410 && c <= 0x42F)) return c + 32;
  if (c >= 0x450 && c <= 0x45F) return c - 80;  // ё and the other letters of that row
  if (c >= 0x400 && c <= 0x40F) return c + 80;
  return c;
}

KeyEvent typingKey(const Fields::Field& key, Modifiers m, const Fields::Field& text) {
  if (m.alt || m.other) return flagged(Key::unknown, m);
  const int code = key.part(0);
  if (m.ctrl) {
    const int us = key.part(2) != 0 ? key.part(2) : code;
    const std::optional<values::Byte> control = controlCodeOf(us);
    return control ? characterKey(*control) : flagged(Key::unknown, m);
  }
  if (text.count == 1 && text.parts[0] != 0)
    return character(static_cast<char32_t>(text.parts[0]), m);
  if (text.count > 1)
    return flagged(Key::unknown, m);  // several code points make no one character here
  int shown = code;
  if (m.shift)
    shown = key.part(1) != 0 ? key.part(1) : (code >= 'a' && code <= 'z' ? code - 32 : code);
  // kitty 0.26 sends a Cyrillic letter under Caps Lock with no text: the
  // lock is applied here, as the keyboard would.
  if (m.capsLock) shown = otherCase(shown);
  return character(static_cast<char32_t>(shown), m);
}

KeyEvent pauseKey(Modifiers m) {
  if (m.ctrl) return flagged(Key::ctrlBreak, m);
  KeyEvent event = flagged(Key::numLock, m);
  event.ctrl = true;  // the console keyboard's pause is Ctrl with Num Lock
  return event;
}

KeyEvent codedKey(const ProtocolCode& row, const Fields& fields, Modifiers m) {
  switch (row.form) {
    case Form::named:
      return modifiedNamed(row.key, m);
    case Form::typed: {
      Fields::Field key;
      key.count = 1;
      key.parts[0] = row.typed;
      return typingKey(key, m, fields.field(2));
    }
    case Form::alone:
      return flagged(row.key, m);
    case Form::pause:
      return pauseKey(m);
    case Form::scrollLock:
      return flagged(m.ctrl ? Key::ctrlBreak : Key::scrollLock, m);
  }
  return flagged(Key::unknown, m);
}

constexpr int kFirstPrivateCode = 0xE000;
constexpr int kLastPrivateCode = 0xF8FF;

KeyEvent pressedKey(const Fields& fields, Modifiers m) {
  const int code = fields.field(0).part(0);
  if (const auto control = controlKey(code, m)) return *control;
  const auto* row = std::find_if(std::begin(kProtocolCodes), std::end(kProtocolCodes),
                                 [&](const ProtocolCode& r) { return r.code == code; });
  if (row != std::end(kProtocolCodes)) return codedKey(*row, fields, m);
  if (code < 32 || (code >= kFirstPrivateCode && code <= kLastPrivateCode)) {
    return flagged(Key::unknown, m);
  }
  return typingKey(fields.field(0), m, fields.field(2));
}

}  // namespace

KeyEvent protocolKey(const Fields& fields) {
  const Fields::Field& modifier = fields.field(1);
  const Modifiers m = modifiersOf(modifier.part(0));
  KeyEvent event = pressedKey(fields, m);
  event.released = isRelease(modifier.part(1));
  return event;
}

}  // namespace platform::key_sequences
