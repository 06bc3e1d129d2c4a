#pragma once
// The key table of the line editor: what each key does to the editing state
// and what it asks of the editor beyond that.

#include <cstdint>

#include "console/keys/key_event.h"
#include "console/line_input/line_edit_state.h"

namespace console {

enum class KeyOutcome : std::uint8_t {
  edited,                 // the edit is made (it may have changed nothing)
  beep,                   // a key without a meaning, or a group dropped at the limit
  finish,                 // Enter: the line is done
  breakInput,             // Ctrl-C or Ctrl-Break
  toggleFunctionKeyLine,  // Ctrl-T
  ignored,                // not a key for the editor: a modifier alone, a release
};

// Whether the key types its own character: codes 32 to 255 and the control
// codes 1, 4, 15, 16, 17, 19 and 22 to 26. These are collected into the
// typed-ahead group instead of going through applyKey.
bool typesCharacter(const KeyEvent& key);
// The same for the character key with this code (a byte of redirected input).
bool typesCharacter(Byte code);

// Whether the key breaks the input (Ctrl-C, Ctrl-Break).
bool breaksInput(const KeyEvent& key);

// Does what the key does: first switches insert mode off for the keys that
// do so, then makes the key's edit.
KeyOutcome applyKey(LineEditState& s, const KeyEvent& key);

}  // namespace console
