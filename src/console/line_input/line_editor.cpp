#include "console/line_input/line_editor.h"

#include <type_traits>

#include "console/console.h"
#include "console/line_input/line_edit_keys.h"

namespace console {

template <typename Input>
LineEditor<Input>::LineEditor(Console& console, Input& input, CallSite site)
    : console_(console), input_(input), site_(site), display_(console) {}

// Characters are collected while further keys are waiting and put as one
// group when 16 are collected, when no key is waiting, or before any other
// key is handled.
template <typename Input>
values::Text LineEditor<Input>::run() {
  for (;;) {
    const bool full = state_.group.size() == kMaxGroupLength;
    if (!state_.group.empty() && (full || !input_.keyWaiting())) putTypedAhead();
    if (input_.readMayWait(state_.group.empty())) waitForKey();
    if (takesLineWhole()) {
      if (const std::optional<std::string_view> line = wholeLineWaiting()) {
        return finishWholeLine(*line);
      }
    } else if (takeWaitingLine()) {
      return finish();
    }
    if (takeWaitingCharacters()) continue;
    const std::optional<KeyEvent> key = input_.readKey();
    console_.showCursor(false, cursorShape());
    if (!key) endOfInput();
    if (typesCharacter(*key)) {
      state_.group.push_back(static_cast<char>(key->code));
      continue;
    }
    putTypedAhead();
    if (handle(*key)) return finish();
  }
}

// Shows the cursor and the screen before a read that may wait: the one
// frame the player sees while the program waits.
template <typename Input>
void LineEditor<Input>::waitForKey() {
  input_.beforeWait();
  display_.showCursorForWait(cursorShape());
  if (input_.readMayBlock()) display_.present();
}

// A redirected line read whole, whose characters make one group that is not
// full, is taken with its line end in one step: the same as taking the group
// as a run and then the line end as a key. A full group is left to the loop,
// which puts it and presents before it reads on. True when the key ends the
// line.
template <typename Input>
bool LineEditor<Input>::takeWaitingLine() {
  if (!state_.group.empty()) return false;
  const std::optional<std::string_view> line = input_.shortLineWaiting();
  if (!line) return false;
  putCharacters(*line);
  const KeyEvent key = input_.takeWaitingLine(line->size());
  console_.showCursor(false, cursorShape());
  return handle(key);
}

// With nothing drawn, a waiting line into an empty line is the line itself:
// putting it as a group appends it, and its line end, Enter, switches insert
// mode off and finishes.
template <typename Input>
bool LineEditor<Input>::takesLineWhole() const {
  return std::is_same_v<typename Input::Display, SilentDisplay> && state_.line.empty();
}

template <typename Input>
std::optional<std::string_view> LineEditor<Input>::wholeLineWaiting() {
  if (!state_.group.empty()) return std::nullopt;
  return input_.shortLineWaiting();
}

// Taking the line and finishing, in one step: the finished line is made
// from the waiting bytes themselves, before they are taken, and the editor's
// own line, which nothing reads once it has finished, is not built.
template <typename Input>
values::Text LineEditor<Input>::finishWholeLine(std::string_view line) {
  values::Text finished(line);
  input_.takeWaitingLine(line.size());
  console_.showCursor(false, cursorShape());
  state_.insertMode = false;
  console_.copyEchoedLine(finished.bytes(), site_);
  console_.showCursor(false);
  return finished;
}

// Redirected bytes already read that type characters join the group as one
// run, as far as it has room: the same as reading them one at a time, since
// none of them would put the group or wait.
template <typename Input>
bool LineEditor<Input>::takeWaitingCharacters() {
  const std::string_view run = input_.charactersWaiting(kMaxGroupLength - state_.group.size());
  if (run.empty()) return false;
  state_.group.append(run);
  input_.skip(run.size());
  console_.showCursor(false, cursorShape());
  return true;
}

template <typename Input>
void LineEditor<Input>::putTypedAhead() {
  if (state_.group.empty()) return;
  putCharacters(state_.group);
  state_.group.clear();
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
  console_.showCursor(false);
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
  putTypedAhead();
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
