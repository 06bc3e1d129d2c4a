/*
 * Edits the input line in place, keeping the cursor between 0 and the line's length. Typed groups,
 * tabs and a forward step at the line's end go through putGroup, which alone lengthens the line
 * and so holds the only limit check. When it returns false, line and cursor are unchanged.
 */
#include "console/line_input/line_edit_state.h"

#include <algorithm>

#include "console/console_state.h"

namespace console {

namespace {

bool isWordByte(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

bool putGroup(LineEditState& s, std::string_view chars) {
  const std::size_t end = s.cursor + chars.size();
  // Overwriting lengthens the line only past its end: 3 bytes at cursor 4 of a 5-byte line give 7.
  const std::size_t length =
      s.insertMode ? s.line.size() + chars.size() : std::max(s.line.size(), end);
  if (length > kMaxLineLength) return false;
  // At the line's end inserting and overwriting both append.
  if (s.cursor == s.line.size()) {
    s.line.append(chars);
  } else if (s.insertMode) {
    s.line.insert(s.cursor, chars);
  } else {
    // replace() stops erasing at the line's end, so the rest of a longer group is appended.
    s.line.replace(s.cursor, chars.size(), chars);
  }
  s.cursor = end;
  return true;
}

void deleteBack(LineEditState& s) {
  if (s.cursor > 0) {
    --s.cursor;
    s.line.erase(s.cursor, 1);
  } else if (!s.line.empty()) {
    // At the line's start the byte under the cursor goes instead.
    s.line.erase(0, 1);
  }
}

void deleteUnder(LineEditState& s) {
  if (s.cursor < s.line.size()) s.line.erase(s.cursor, 1);
}

void eraseLine(LineEditState& s) {
  s.line.clear();
  s.cursor = 0;
}

void eraseToEnd(LineEditState& s) {
  s.line.resize(s.cursor);
}

void cursorToStart(LineEditState& s) {
  s.cursor = 0;
}

void cursorToEnd(LineEditState& s) {
  s.cursor = s.line.size();
}

void cursorBack(LineEditState& s) {
  if (s.cursor > 0) --s.cursor;
}

bool cursorForward(LineEditState& s) {
  if (s.cursor == s.line.size()) return putGroup(s, " ");
  ++s.cursor;
  return true;
}

void cursorToWordBefore(LineEditState& s) {
  // In "ab cd" cursor 4 goes to 3, and cursor 3 to 0.
  std::size_t i = s.cursor;
  while (i > 0 && !isWordByte(s.line[i - 1])) --i;
  while (i > 0 && isWordByte(s.line[i - 1])) --i;
  s.cursor = i;
}

void cursorToNextWord(LineEditState& s) {
  std::size_t i = s.cursor;
  while (i < s.line.size() && isWordByte(s.line[i])) ++i;
  while (i < s.line.size() && !isWordByte(s.line[i])) ++i;
  s.cursor = i;
}

bool putTab(LineEditState& s) {
  const auto width = static_cast<std::size_t>(kTabWidth);
  // On a tab stop the remainder is 0, which gives a full width of blanks.
  const std::string blanks(width - s.cursor % width, ' ');
  return putGroup(s, blanks);
}

void switchInsertMode(LineEditState& s) {
  s.insertMode = !s.insertMode;
}

}  // namespace console
