#pragma once
// The line editor's keys driven in a real terminal while the game has the
// keypad in its transmit mode (cursor keys in their SS3 forms, the keypad in
// the forms of its NumLock state). One table for every terminal: each case
// starts at an empty prompt in overwrite mode, types its steps, and gives
// the line and the cursor the player then sees, and the bells it rang. A
// terminal's test names each key in its own terms (a tmux key name, an X
// keysym) and leaves out the cases with a key it cannot send.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "support/vt_model.h"

namespace support {

enum class EditorKey {
  left,
  right,
  up,
  down,
  home,
  end,
  ctrlLeft,
  ctrlRight,
  ctrlHome,
  ctrlEnd,
  del,
  insert,
  backspace,
  esc,
  tab,
  pageUp,
  pageDown,
  ctrlPageDown,
  f1,
  f5,
  f12,
  // The keypad with NumLock on.
  keypad1,
  keypad2,
  keypad3,
  keypadDecimal,
  // The keypad with NumLock off: the keys printed under the digits.
  keypadHome,
  keypadUp,
  keypadPageUp,
  keypadLeft,
  keypadCentre,
  keypadRight,
  keypadEnd,
  keypadDown,
  keypadPageDown,
  keypadInsert,
  keypadDelete,
  // The keypad in either state.
  keypadAdd,
  keypadSubtract,
  keypadMultiply,
  keypadDivide,
  keypadEnter,
};

// Text typed as it is, or one key.
using EditorStep = std::variant<std::string, EditorKey>;

struct EditorKeyCase {
  const char* name;
  std::vector<EditorStep> steps;
  std::string line;     // the line after the steps, trailing blanks cut
  int index;            // the cursor's index in the line
  int bells;            // the bells the steps rang
  bool insert = false;  // insert mode is on after the steps
  // The steps end the line with an Enter: the line stays on its row and
  // the score of the guess is on the next.
  bool scored = false;
};

// Every case; the one that ends with a guess comes last.
const std::vector<EditorKeyCase>& editorKeyCases();

// The key's X keysym, as xdotool presses it ("ctrl+Left"). To reach the
// keypad's digits and KP_Decimal xdotool turns Num Lock on, and for KP_Home
// and the rest under them off, and it stays so.
std::string xKeysym(EditorKey key);
// The key's name for tmux's send-keys ("C-Left"); empty for the keypad's
// digits with NumLock on, which tmux cannot send to a pane in keypad mode.
// tmux sends its own forms whatever the terminal outside: with the game's
// keypad mode on, the arrows and the keypad's keys in their application
// forms (Esc O D; KP1, the keypad's End, Esc O q), Home and End as
// Esc [ 1 ~ and Esc [ 4 ~, the Ctrl forms as Esc [ 1 ; 5 D.
std::string tmuxKeyName(EditorKey key);

// Whether `name` names every key of the case, so that the terminal can send
// it; the tests leave out the cases it cannot.
bool namesEveryKey(const EditorKeyCase& c, std::string (*name)(EditorKey));

// Whether the row is a score line as the screen shows it.
bool isScoreLine(const std::string& row);

// The screen an xterm-like terminal shows after the bytes: 80 x 25, UTF-8.
// For terminals that show no text to a test, and for counting bells and
// seeing cursor shapes in those that do.
VtModel replayedScreen(const std::string& bytes);

}  // namespace support
