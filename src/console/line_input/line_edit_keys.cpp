#include "console/line_input/line_edit_keys.h"

#include <array>
#include <string_view>

namespace console {

namespace {

using Handler = KeyOutcome (*)(LineEditState&, Byte code);

struct KeyAction {
  Handler run;
  bool endsInsertMode;  // insert mode is switched off before the edit
};

KeyOutcome outcomeOf(bool taken) {
  return taken ? KeyOutcome::edited : KeyOutcome::beep;
}

template <void (*Edit)(LineEditState&)>
KeyOutcome edit(LineEditState& s, Byte) {
  Edit(s);
  return KeyOutcome::edited;
}

template <bool (*Put)(LineEditState&)>
KeyOutcome put(LineEditState& s, Byte) {
  return outcomeOf(Put(s));
}

template <KeyOutcome Outcome>
KeyOutcome only(LineEditState&, Byte) {
  return Outcome;
}

KeyOutcome typeCharacter(LineEditState& s, Byte code) {
  const char c = static_cast<char>(code);
  return outcomeOf(putGroup(s, std::string_view(&c, 1)));
}

constexpr KeyAction kType{typeCharacter, false};
constexpr KeyAction kBeep{only<KeyOutcome::beep>, false};
constexpr KeyAction kIgnore{only<KeyOutcome::ignored>, false};
constexpr KeyAction kFinish{only<KeyOutcome::finish>, true};
constexpr KeyAction kBreak{only<KeyOutcome::breakInput>, true};
constexpr KeyAction kNothing{only<KeyOutcome::edited>, true};
constexpr KeyAction kToggleLine{only<KeyOutcome::toggleFunctionKeyLine>, false};
constexpr KeyAction kDeleteBack{edit<deleteBack>, false};
constexpr KeyAction kDeleteUnder{edit<deleteUnder>, false};
constexpr KeyAction kEraseLine{edit<eraseLine>, true};
constexpr KeyAction kEraseToEnd{edit<eraseToEnd>, true};
constexpr KeyAction kStart{edit<cursorToStart>, true};
constexpr KeyAction kEnd{edit<cursorToEnd>, true};
constexpr KeyAction kBack{edit<cursorBack>, true};
constexpr KeyAction kForward{put<cursorForward>, true};
constexpr KeyAction kWordBefore{edit<cursorToWordBefore>, true};
constexpr KeyAction kNextWord{edit<cursorToNextWord>, true};
constexpr KeyAction kTab{put<putTab>, false};
constexpr KeyAction kInsertMode{edit<switchInsertMode>, false};
// F1 to F12 would type their texts; this program gives them none, so they
// change nothing and keep insert mode.
constexpr KeyAction kFunctionKey{only<KeyOutcome::edited>, false};

// The control codes 0 to 31, as keys and as bytes of redirected input.
constexpr std::array<KeyAction, 32> kControlCodes{
    kBeep,        // 0  Ctrl-2
    kType,        // 1  Ctrl-A
    kWordBefore,  // 2  Ctrl-B
    kBreak,       // 3  Ctrl-C
    kType,        // 4  Ctrl-D
    kEraseToEnd,  // 5  Ctrl-E
    kNextWord,    // 6  Ctrl-F
    kBeep,        // 7  Ctrl-G
    kDeleteBack,  // 8  Backspace, Ctrl-H
    kTab,         // 9  Tab, Ctrl-I
    kNothing,     // 10 Ctrl-J, Ctrl-Enter
    kStart,       // 11 Ctrl-K
    kBeep,        // 12 Ctrl-L
    kFinish,      // 13 Enter
    kEnd,         // 14 Ctrl-N
    kType,        // 15 Ctrl-O
    kType,        // 16 Ctrl-P
    kType,        // 17 Ctrl-Q
    kInsertMode,  // 18 Ctrl-R
    kType,        // 19 Ctrl-S
    kToggleLine,  // 20 Ctrl-T
    kEraseLine,   // 21 Ctrl-U
    kType,        // 22 Ctrl-V
    kType,        // 23 Ctrl-W
    kType,        // 24 Ctrl-X
    kType,        // 25 Ctrl-Y
    kType,        // 26 Ctrl-Z
    kEraseLine,   // 27 Esc
    kForward,     // 28 Ctrl-backslash
    kBack,        // 29 Ctrl-]
    kBeep,        // 30
    kBeep,        // 31
};

struct NamedAction {
  Key key;
  KeyAction action;
};

// The keys that give no character code. Keys missing here (Up, Down, PgUp,
// PgDn, Ctrl-Home, Ctrl-PgDn, unknown keys) beep.
constexpr NamedAction kNamedKeys[] = {
    {Key::left, kBack},
    {Key::right, kForward},
    {Key::home, kStart},
    {Key::end, kEnd},
    {Key::insert, kInsertMode},
    {Key::del, kDeleteUnder},
    {Key::ctrlLeft, kWordBefore},
    {Key::ctrlRight, kNextWord},
    {Key::ctrlEnd, kEraseToEnd},
    {Key::ctrlBreak, kBreak},
    {Key::f1, kFunctionKey},
    {Key::f2, kFunctionKey},
    {Key::f3, kFunctionKey},
    {Key::f4, kFunctionKey},
    {Key::f5, kFunctionKey},
    {Key::f6, kFunctionKey},
    {Key::f7, kFunctionKey},
    {Key::f8, kFunctionKey},
    {Key::f9, kFunctionKey},
    {Key::f10, kFunctionKey},
    {Key::f11, kFunctionKey},
    {Key::f12, kFunctionKey},
    // Only the key watcher looks at these; they never reach the line.
    {Key::shiftLeft, kIgnore},
    {Key::shiftRight, kIgnore},
    {Key::ctrlAlone, kIgnore},
    {Key::altAlone, kIgnore},
    {Key::capsLock, kIgnore},
    {Key::numLock, kIgnore},
    {Key::scrollLock, kIgnore},
    {Key::printScreen, kIgnore},
};

KeyAction actionOf(const KeyEvent& key) {
  if (key.released) return kIgnore;
  // Ctrl-PrtSc switches the printer copy and also arrives as a key without a
  // meaning here.
  if (key.key == Key::printScreen && key.ctrl) return kBeep;
  if (key.key == Key::character)
    return key.code < kControlCodes.size() ? kControlCodes[key.code] : kType;
  for (const NamedAction& named : kNamedKeys) {
    if (named.key == key.key) return named.action;
  }
  return kBeep;
}

}  // namespace

bool typesCharacter(const KeyEvent& key) {
  return actionOf(key).run == kType.run;
}

bool typesCharacter(Byte code) {
  return code >= kControlCodes.size() || kControlCodes[code].run == kType.run;
}

bool breaksInput(const KeyEvent& key) {
  return actionOf(key).run == kBreak.run;
}

KeyOutcome applyKey(LineEditState& s, const KeyEvent& key) {
  const KeyAction action = actionOf(key);
  if (action.endsInsertMode) s.insertMode = false;
  return action.run(s, key.code);
}

}  // namespace console
