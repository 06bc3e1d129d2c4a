#pragma once
// The line editor: lets the player type and edit one line of up to 255
// characters at the console position, with the keys of the editing table,
// and gives it when Enter is pressed. Typed-ahead characters are put and
// drawn in groups of up to 16. Ctrl-C and Ctrl-Break leave the program with
// a break; the end of redirected input leaves it with "Input past end of
// file" at the caller's call site.
//
// The editor is built for one input road, a type chosen once with the
// console input: the keyboard (KeyboardInput) or redirected input
// (StreamInput, or SilentStreamInput when output is redirected as well).
// The road's Display draws the line; the silent one draws nothing. Every
// road hands on the same pieces (input_piece.h), so the editor never asks
// which one it serves.

#include <optional>
#include <string_view>

#include "console/line_input/keyboard_input.h"
#include "console/line_input/line_edit_state.h"
#include "console/line_input/stream_input.h"
#include "console/output/screen.h"
#include "console/way_out.h"
#include "values/text.h"

namespace console {

class Console;

template <typename Input>
class LineEditor {
 public:
  LineEditor(Console& console, Input& input, CallSite site);

  values::Text run();
  // The editing state, as it stands between keys.
  const LineEditState& state() const { return state_; }

 private:
  void putCharacters(std::string_view group);
  bool handle(const KeyEvent& key);
  values::Text finish();
  [[noreturn]] void breakInput();
  [[noreturn]] void endOfInput();
  CursorShape cursorShape() const;

  Console& console_;
  Input& input_;
  CallSite site_;
  LineEditState state_;
  typename Input::Display display_;
};

// Edits one line and gives it; does not return on a break or at the end of
// redirected input.
template <typename Input>
values::Text editLine(Console& console, Input& input, CallSite site) {
  return LineEditor<Input>(console, input, site).run();
}

extern template class LineEditor<KeyboardInput>;
extern template class LineEditor<StreamInput>;
extern template class LineEditor<SilentStreamInput>;

}  // namespace console
