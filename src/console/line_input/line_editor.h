#pragma once
// The line editor: lets the player type and edit one line of up to 255
// characters at the console position, with the keys of the editing table,
// and gives it when Enter is pressed. Typed-ahead characters are put and
// drawn in groups of up to 16. Ctrl-C and Ctrl-Break leave the program with
// a break; the end of redirected input leaves it with "Input past end of
// file" at the caller's call site.

#include "console/line_input/line_display.h"
#include "console/line_input/line_edit_state.h"
#include "console/line_input/line_input.h"
#include "console/output/screen.h"
#include "console/way_out.h"
#include "values/text.h"

namespace console {

class Console;

// Edits one line and gives it; does not return on a break or at the end of
// redirected input.
values::Text editLine(Console& console, LineInput& input, CallSite site);

class LineEditor {
 public:
  LineEditor(Console& console, LineInput& input, CallSite site);

  values::Text run();
  // The editing state, as it stands between keys.
  const LineEditState& state() const { return state_; }

 private:
  bool readMayWait();
  void waitForKey();
  bool takeWaitingLine();
  bool takeWaitingCharacters();
  void putTypedAhead();
  void putCharacters(std::string_view group);
  bool handle(const KeyEvent& key);
  values::Text finish();
  [[noreturn]] void breakInput();
  [[noreturn]] void endOfInput();
  void copyFinishedLine();
  CursorShape cursorShape() const;

  Console& console_;
  LineInput& input_;
  CallSite site_;
  bool silent_;  // input and output both redirected: nothing is drawn
  LineEditState state_;
  LineDisplay display_;
};

}  // namespace console
