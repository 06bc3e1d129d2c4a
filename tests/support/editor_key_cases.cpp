#include "support/editor_key_cases.h"

#include <regex>

namespace support {

namespace {

using K = EditorKey;

// Each case ends with a key whose effect shows, so that the screen tells
// when the terminal's keys have all been taken: a key that changes nothing
// (a beep, F1) is followed by a character.
std::vector<EditorKeyCase> makeCases() {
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
      // The operators first: xdotool leaves Num Lock on after a digit.
      {"The keypad types its characters",
       {K::keypadSubtract, K::keypadMultiply, K::keypadDivide, K::keypad1, K::keypad2,
        K::keypadDecimal, K::keypadAdd, K::keypad3},
       "-*/12.+3",
       8,
       0},
      {"A guess typed on the keypad and ended with its Enter",
       {K::keypad1, K::keypad1, K::keypad2, K::keypad3, K::keypadEnter},
       "1123",
       4,
       0,
       false,
       true},
  };
}

}  // namespace

const std::vector<EditorKeyCase>& editorKeyCases() {
  static const std::vector<EditorKeyCase> cases = makeCases();
  return cases;
}

std::string xKeysym(EditorKey key) {
  switch (key) {
    case K::left:
      return "Left";
    case K::right:
      return "Right";
    case K::up:
      return "Up";
    case K::down:
      return "Down";
    case K::home:
      return "Home";
    case K::end:
      return "End";
    case K::ctrlLeft:
      return "ctrl+Left";
    case K::ctrlRight:
      return "ctrl+Right";
    case K::ctrlHome:
      return "ctrl+Home";
    case K::ctrlEnd:
      return "ctrl+End";
    case K::del:
      return "Delete";
    case K::insert:
      return "Insert";
    case K::backspace:
      return "BackSpace";
    case K::esc:
      return "Escape";
    case K::tab:
      return "Tab";
    case K::pageUp:
      return "Prior";
    case K::pageDown:
      return "Next";
    case K::ctrlPageDown:
      return "ctrl+Next";
    case K::f1:
      return "F1";
    case K::f5:
      return "F5";
    case K::f12:
      return "F12";
    case K::keypad1:
      return "KP_1";
    case K::keypad2:
      return "KP_2";
    case K::keypad3:
      return "KP_3";
    case K::keypadDecimal:
      return "KP_Decimal";
    case K::keypadAdd:
      return "KP_Add";
    case K::keypadSubtract:
      return "KP_Subtract";
    case K::keypadMultiply:
      return "KP_Multiply";
    case K::keypadDivide:
      return "KP_Divide";
    case K::keypadEnter:
      return "KP_Enter";
  }
  return "";
}

bool isScoreLine(const std::string& row) {
  static const std::regex score("Быки: [0-4]       Коровы: [0-4]");
  return std::regex_match(row, score);
}

VtModel replayedScreen(const std::string& bytes) {
  VtModel screen(80, 25, true);
  screen.feed(bytes);
  return screen;
}

}  // namespace support
