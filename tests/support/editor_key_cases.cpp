/*
 * Holds one table of line-editing cases and what is needed to play it through different key
 * senders. A case mixes typed text with EditorKey values; namesOf() turns such a key into the name
 * that tmux or xdotool understands, and namesEveryKey() tells whether a sender can play a case at
 * all. The last two functions serve for checking the result, by recognising a score row and by
 * rebuilding a screen from output bytes.
 */
#include "support/editor_key_cases.h"

#include <algorithm>
#include <regex>

namespace support {

namespace {

using K = EditorKey;

// Each case ends with a key whose effect shows, so that the screen tells
// when the terminal's keys have all been taken: a key that changes nothing
// (a beep, F1) is followed by a character.
std::vector<EditorKeyCase> makeCases() {
  // After the steps come the text left on the line, the cursor's column counted from 0 and the
  // number of beeps, then two flags, false when left out: insert mode still on, and the line ended
  // with Enter. In the first case "1234" leaves the cursor at 4, two Lefts bring it to 2, and "9"
  // replaces the 3 and moves on: "1294", column 3, no beep. A new case must follow the field
  // order, as the values are matched by position alone.
  return {
      {"Left moves back and the next character overwrites",
       {"1234", K::left, K::left, "9"},
       "1294",
       3,
       0},
      {"Left at the start does nothing", {"12", K::home, K::left, "9"}, "92", 1, 0},
      {"Right in the middle moves over a character",
       {"1234", K::home, K::right, "9"},
       "1934",
       2,
       0},
      {"Right at the end puts a blank", {"12", K::right, "3"}, "12 3", 4, 0},
      {"Home and End", {"1234", K::home, "9", K::end, "5"}, "92345", 5, 0},
      {"Ctrl-Left to the start of each word before",
       {"12 34 56", K::ctrlLeft, K::ctrlLeft, "9"},
       "12 94 56",
       4,
       0},
      {"Ctrl-Right to the start of each next word",
       {"12 34 56", K::home, K::ctrlRight, K::ctrlRight, "9"},
       "12 34 96",
       7,
       0},
      {"Ctrl-Right from the last word to the end",
       {"12 34", K::home, K::ctrlRight, K::ctrlRight, "9"},
       "12 349",
       6,
       0},
      {"Ctrl-End erases to the end",
       {"12345", K::home, K::right, K::right, K::ctrlEnd},
       "12",
       2,
       0},
      {"Ctrl-Home beeps", {"123", K::ctrlHome, "4"}, "1234", 4, 1},
      {"Delete under the cursor", {"12345", K::home, K::del}, "2345", 0, 0},
      {"Delete at the end does nothing", {"12", K::del, "3"}, "123", 3, 0},
      {"Insert puts before the cursor", {"1234", K::home, K::insert, "9"}, "91234", 1, 0, true},
      {"Insert again is overwrite", {"1234", K::home, K::insert, K::insert, "9"}, "9234", 1, 0},
      {"Home ends insert mode", {"1234", K::left, K::insert, "5", K::home, "9"}, "92354", 1, 0},
      {"Backspace deletes before the cursor", {"123", K::backspace}, "12", 2, 0},
      {"Backspace at the start deletes under the cursor",
       {"123", K::home, K::backspace},
       "23",
       0,
       0},
      {"Esc erases the line", {"12345", K::left, K::esc}, "", 0, 0},
      {"Tab to the next multiple of 8", {"123", K::tab, "4"}, "123     4", 9, 0},
      {"Tab at a multiple of 8 puts 8 blanks",
       {K::tab, K::tab, "4"},
       std::string(16, ' ') + "4",
       17,
       0},
      {"Up, Down, PgUp, PgDn and Ctrl-PgDn beep",
       {"12", K::up, K::down, K::pageUp, K::pageDown, K::ctrlPageDown, "3"},
       "123",
       3,
       5},
      {"F1, F5 and F12 do nothing and ring no bell",
       {"12", K::f1, K::f5, K::f12, "3"},
       "123",
       3,
       0},
      {"The keypad's operators type their characters",
       {K::keypadSubtract, K::keypadMultiply, K::keypadDivide, K::keypadAdd},
       "-*/+",
       4,
       0},
      {"The keypad's digits and point with NumLock on",
       {K::keypad1, K::keypad2, K::keypadDecimal, K::keypad3},
       "12.3",
       4,
       0},
      // 2354, then 1 put before it in insert mode, and the 5 deleted.
      {"The keypad's editing keys with NumLock off",
       {"2354", K::keypadHome, K::keypadInsert, "1", K::keypadEnd, K::keypadLeft, K::keypadLeft,
        K::keypadDelete, K::keypadRight, "9"},
       "12349",
       5,
       0},
      {"The keypad's Up, Down, PgUp, PgDn and centre key beep with NumLock off",
       {"12", K::keypadUp, K::keypadDown, K::keypadPageUp, K::keypadPageDown, K::keypadCentre, "3"},
       "123",
       3,
       5},
      {"A guess ended with the keypad's Enter",
       {"1123", K::keypadEnter},
       "1123",
       4,
       0,
       false,
       true},
  };
}

}  // namespace

// The table is built at the first call and kept, so references to its cases stay valid until the
// program ends.
const std::vector<EditorKeyCase>& editorKeyCases() {
  static const std::vector<EditorKeyCase> cases = makeCases();
  return cases;
}

namespace {

// Each editor key as tmux's send-keys and xdotool name it.
struct KeyNames {
  // A name is empty, not null, when the tool has none for the key, so it can be turned into a
  // std::string without a check.
  EditorKey key;
  const char* tmux;
  const char* x;
};

// tmux names a keypad key by its digit, whatever NumLock says, so KP7 stands here for keypadHome
// and KP1 for keypadEnd. The digits typed with NumLock on therefore have no tmux name, while X has
// a keysym for each meaning: KP_1 and KP_End. A new EditorKey needs a row here, or it counts as a
// key without names.
const KeyNames& namesOf(EditorKey key) {
  static const KeyNames kNames[] = {
      {K::left, "Left", "Left"},
      {K::right, "Right", "Right"},
      {K::up, "Up", "Up"},
      {K::down, "Down", "Down"},
      {K::home, "Home", "Home"},
      {K::end, "End", "End"},
      {K::ctrlLeft, "C-Left", "ctrl+Left"},
      {K::ctrlRight, "C-Right", "ctrl+Right"},
      {K::ctrlHome, "C-Home", "ctrl+Home"},
      {K::ctrlEnd, "C-End", "ctrl+End"},
      {K::del, "DC", "Delete"},
      {K::insert, "IC", "Insert"},
      {K::backspace, "BSpace", "BackSpace"},
      {K::esc, "Escape", "Escape"},
      {K::tab, "Tab", "Tab"},
      {K::pageUp, "PPage", "Prior"},
      {K::pageDown, "NPage", "Next"},
      {K::ctrlPageDown, "C-NPage", "ctrl+Next"},
      {K::f1, "F1", "F1"},
      {K::f5, "F5", "F5"},
      {K::f12, "F12", "F12"},
      {K::keypad1, "", "KP_1"},
      {K::keypad2, "", "KP_2"},
      {K::keypad3, "", "KP_3"},
      {K::keypadDecimal, "", "KP_Decimal"},
      {K::keypadHome, "KP7", "KP_Home"},
      {K::keypadUp, "KP8", "KP_Up"},
      {K::keypadPageUp, "KP9", "KP_Prior"},
      {K::keypadLeft, "KP4", "KP_Left"},
      {K::keypadCentre, "KP5", "KP_Begin"},
      {K::keypadRight, "KP6", "KP_Right"},
      {K::keypadEnd, "KP1", "KP_End"},
      {K::keypadDown, "KP2", "KP_Down"},
      {K::keypadPageDown, "KP3", "KP_Next"},
      {K::keypadInsert, "KP0", "KP_Insert"},
      {K::keypadDelete, "KP.", "KP_Delete"},
      {K::keypadAdd, "KP+", "KP_Add"},
      {K::keypadSubtract, "KP-", "KP_Subtract"},
      {K::keypadMultiply, "KP*", "KP_Multiply"},
      {K::keypadDivide, "KP/", "KP_Divide"},
      {K::keypadEnter, "KPEnter", "KP_Enter"},
  };
  for (const KeyNames& names : kNames) {
    if (names.key == key) return names;
  }
  // It is static because a reference to it is returned. It keeps the key of the first call that
  // got here, which does no harm as both callers read only the names.
  static const KeyNames kNone{key, "", ""};
  return kNone;
}

}  // namespace

std::string tmuxKeyName(EditorKey key) {
  return namesOf(key).tmux;
}

std::string xKeysym(EditorKey key) {
  return namesOf(key).x;
}

// Typed text passes, and so does a case without steps. With tmuxKeyName the case of the keypad's
// digits with NumLock on gives false, because keypad1 has an empty name; with xKeysym it gives
// true. A test can thus leave out the cases its tool cannot send.
bool namesEveryKey(const EditorKeyCase& c, std::string (*name)(EditorKey)) {
  return std::all_of(c.steps.begin(), c.steps.end(), [&](const EditorStep& step) {
    const auto* key = std::get_if<EditorKey>(&step);
    return key == nullptr || !name(*key).empty();
  });
}

// The whole row must match, so blanks after the last digit or a different gap between the two
// counts give false; so does a count of 5. The pattern is compiled once, at the first call. The
// Cyrillic letters are compared byte by byte, which works because they stand outside the brackets.
bool isScoreLine(const std::string& row) {
  static const std::regex score("Быки: [0-4]       Коровы: [0-4]");
  return std::regex_match(row, score);
}

// Each call starts from a new screen, so the bytes must go back to the start of the output: a
// later part alone would lack the text and cursor position that came before it.
VtModel replayedScreen(const std::string& bytes) {
  VtModel screen(80, 25, true);
  screen.feed(bytes);
  return screen;
}

}  // namespace support
