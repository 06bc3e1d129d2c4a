#include "console/line_input/line_editor.h"

#include "console/console.h"
#include "console/line_input/line_edit_keys.h"

namespace console {

template <typename Input>
LineEditor<Input>::LineEditor(Console& console, Input& input, CallSite site)
    : console_(console), input_(input), site_(site), display_(console) {}

// One loop for every road: the input hands on a run of characters, put as
// one group, and the key after it, handled; Enter finishes the line. Before
// a read that may wait, the cursor and the screen are shown.
template <typename Input>
values::Text LineEditor<Input>::run() {
  bool mayWait = false;
  for (;;) {
    const InputPiece piece = input_.next(mayWait);
    mayWait = piece.mayWait;
    if (mayWait) {
      display_.showCursorForWait(cursorShape());
      display_.present();
      continue;
    }
    display_.hideCursor(cursorShape());
    if (!piece.run.empty()) putCharacters(piece.run);
    if (piece.ended) endOfInput();
    if (piece.key && handle(*piece.key)) return finish();
  }
}

// Puts a group into the line and shows the line.
template <typename Input>
void LineEditor<Input>::putCharacters(std::string_view group) {
  if (!putGroup(state_, group)) console_.beep();
  display_.show(state_.line, state_.cursor);
}

// Handles a key that does not type its character; true at Enter.
template <typename Input>
bool LineEditor<Input>::handle(const KeyEvent& key) {
  switch (applyKey(state_, key)) {
    case KeyOutcome::ignored:
      return false;
    case KeyOutcome::finish:
      return true;
    case KeyOutcome::breakInput:
      breakInput();
    case KeyOutcome::beep:
      console_.beep();
      break;
    case KeyOutcome::toggleFunctionKeyLine:
      console_.functionKeyLine().toggle(console_.screen(), console_.state());
      break;
    case KeyOutcome::edited:
      break;
  }
  display_.show(state_.line, state_.cursor);
  return false;
}

// Enter: the line is written again from the cursor to its end, then the
// console position goes back to where the cursor stood, so that the line end
// that follows starts the row below it.
template <typename Input>
values::Text LineEditor<Input>::finish() {
  ConsoleState& s = console_.state();
  const std::uint8_t row = s.cursorRow;
  const std::uint8_t column = s.cursorColumn;
  display_.writeToEnd(state_.line, state_.cursor);
  s.cursorRow = row;
  s.cursorColumn = column;
  // The echo went to the screen only: the output gets the finished line too.
  console_.copyEchoedLine(state_.line, site_);
  display_.hideCursor(CursorShape::underline);
  return values::Text(std::string_view(state_.line));
}

template <typename Input>
void LineEditor<Input>::breakInput() {
  display_.writeToEnd(state_.line, state_.cursor);
  console_.showCursor(false);
  leaveBy(WayOutKind::breakKey);
}

template <typename Input>
void LineEditor<Input>::endOfInput() {
  display_.writeToEnd(state_.line, state_.cursor);
  console_.showCursor(false);
  raiseFatalError(values::ErrorNumber::inputPastEndOfFile, site_);
}

template <typename Input>
CursorShape LineEditor<Input>::cursorShape() const {
  return state_.insertMode ? CursorShape::block : CursorShape::underline;
}

template class LineEditor<KeyboardInput>;
template class LineEditor<StreamInput>;
template class LineEditor<SilentStreamInput>;

}  // namespace console
