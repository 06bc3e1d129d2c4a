#pragma once
// The editing state of one input line and the edits the keys make to it.
// Each edit changes only this state; the line editor then brings the screen
// in line with it. A group is a run of characters put into the line at once:
// typed-ahead characters, the blanks of a Tab, the blank that Right puts at
// the end of the line.

#include <cstddef>
#include <string>
#include <string_view>

namespace console {

inline constexpr std::size_t kMaxLineLength = 255;
inline constexpr std::size_t kMaxGroupLength = 16;

struct LineEditState {
  std::string line;         // the typed line, 0 to 255 code page 866 bytes, never a zero byte
  std::size_t cursor = 0;   // 0 to line.size(): the cursor stands before line[cursor]
  bool insertMode = false;  // insert before the cursor; off means overwrite from the cursor on
};

// Puts a group at the cursor, inserting or overwriting as the mode says, and
// moves the cursor to just after it. A group that would make the line longer
// than 255 bytes is dropped whole: then the result is false.
bool putGroup(LineEditState& s, std::string_view chars);

// Backspace: the byte before the cursor, or at index 0 the byte under it.
void deleteBack(LineEditState& s);
// Del: the byte under the cursor; nothing at the end.
void deleteUnder(LineEditState& s);
void eraseLine(LineEditState& s);
void eraseToEnd(LineEditState& s);
void cursorToStart(LineEditState& s);
void cursorToEnd(LineEditState& s);
void cursorBack(LineEditState& s);
// Right: one forward, or a blank put at the end of the line (false when the
// line is full and the blank is dropped).
bool cursorForward(LineEditState& s);
// Words are runs of 0-9, A-Z and a-z; every other byte separates them.
void cursorToWordBefore(LineEditState& s);
void cursorToNextWord(LineEditState& s);
// Tab: 8 minus (cursor modulo 8) blanks as one group.
bool putTab(LineEditState& s);
void switchInsertMode(LineEditState& s);

}  // namespace console
