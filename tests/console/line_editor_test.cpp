// The line editor over the in-memory screen: the key table, the typed-ahead
// groups and the line's limit, the display of wrapped and scrolled lines,
// the function-key line, Enter and the break keys.

#include "console/line_input/line_editor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "support/burst_keys.h"
#include "support/console_rig.h"
#include "support/fake_devices.h"
#include "support/screen_text.h"
#include "values/cp866.h"

namespace {

using console::Console;
using console::CursorShape;
using console::Key;
using console::KeyboardInput;
using console::KeyEvent;
using console::LineEditor;
using console::WayOut;
using console::WayOutKind;
using support::BurstKeys;
using support::FakeMachine;
using support::screenRow;
using namespace values::literals;

// One or more keys of a script: the bytes of a string as character keys, a
// named key, or any key event.
struct Press {
  // Goes through Byte so that a code page 866 byte above 127, negative where char is signed,
  // becomes a code from 128 to 255.
  Press(std::string_view chars) {
    for (const char c : chars) keys.push_back(console::characterKey(static_cast<console::Byte>(c)));
  }
  // Needed beside the string_view constructor: in a braced list of Press a literal would otherwise
  // take two user-defined conversions, to string_view and then to Press, and C++ allows one. The
  // std::string constructor is there for the same reason.
  Press(const char* chars) : Press(std::string_view(chars)) {}
  Press(const std::string& chars) : Press(std::string_view(chars)) {}
  Press(Key key) : keys{console::namedKey(key)} {}
  Press(KeyEvent key) : keys{key} {}
  std::vector<KeyEvent> keys;
};

KeyEvent code(int c) {
  return console::characterKey(static_cast<console::Byte>(c));
}
// Takes '@' and the characters up to '_': 'C' is 67 - 64 = 3, 'R' is 82 - 64 = 18. A lower-case
// letter would give a printable character instead of a control code.
KeyEvent ctrl(char letter) {
  return code(letter - '@');
}

std::vector<KeyEvent> keysOf(std::initializer_list<Press> presses) {
  std::vector<KeyEvent> all;
  for (const Press& p : presses) all.insert(all.end(), p.keys.begin(), p.keys.end());
  return all;
}

// A console with "? " written at (row, 1), a burst keyboard and an editor.
struct Rig {
  // withStream runs inside the initializer of assembly, so the stream flag is set before the
  // console is built over the machine. The prompt goes through putCharOnScreen, which keeps it out
  // of the redirected output: the stream test expects the bytes "12" there and no "? ".
  explicit Rig(int width = 80, int rows = 25, int row = 1, bool outputIsStream = false)
      : machine(width, rows),
        assembly(withStream(machine, outputIsStream), &keys),
        console(assembly.console),
        road(assembly.keyboardInput()) {
    console.state().cursorRow = static_cast<std::uint8_t>(row);
    console.putCharOnScreen('?');
    console.putCharOnScreen(' ');
  }
  static FakeMachine& withStream(FakeMachine& machine, bool outputIsStream) {
    machine.outputIsStream = outputIsStream;
    return machine;
  }

  // Each key a burst of its own, as typed.
  void type(std::initializer_list<Press> presses) {
    // Adds to the end of the script, so calls to type and paste before a run play in the order
    // they were made.
    for (const KeyEvent& k : keysOf(presses)) keys.bursts.push_back({k});
  }
  // All the keys in one burst, as pasted.
  void paste(std::initializer_list<Press> presses) { keys.bursts.push_back(keysOf(presses)); }

  // Built at first use, so that a test can still lengthen the prompt or change the console state
  // after the Rig is made. Later calls give the same editor, and running it again goes on with the
  // same line. Resetting lineEditor makes the next call start a new line. The call site's 0x12 is
  // what the failing-printer test looks for in the error.
  LineEditor<KeyboardInput>& editor() {
    if (!lineEditor) lineEditor.emplace(console, road, console::CallSite{0x12, 0x34});
    return *lineEditor;
  }
  // Runs the editor until it waits for a key that the script lacks.
  void runToWait() {
    // BurstKeys ends the run by throwing Exhausted when the script has no more keys. The editor
    // object keeps its line, cursor and mode through the exception, so a test can look at them,
    // add keys and run again. A normal return means that a key ended the line too early.
    try {
      editor().run();
      ADD_FAILURE() << "the line was finished";
    } catch (const BurstKeys::Exhausted&) {
    }
  }
  // Enter goes after whatever is still in the script, so keys typed and not yet run are played
  // first. The result is the whole line, including what earlier runs put into it.
  std::string finish() {
    type({code(13)});
    return std::string(editor().run().bytes());
  }
  // Runs until the editor leaves; gives the way out.
  WayOut runToWayOut() {
    // Only a WayOut is caught. If the script runs out first, Exhausted passes through and the test
    // fails with that exception.
    try {
      editor().run();
    } catch (const WayOut& way) {
      return way;
    }
    ADD_FAILURE() << "the editor did not leave";
    // Reached when the line was finished normally. The failure is already recorded, and the
    // default value just lets the caller go on.
    return {};
  }

  long beeps() const { return machine.bells(); }
  std::string row(int r) const { return screenRow(machine.screen, r); }
  console::Position position() const { return assembly.position(); }
  const console::ScreenCursor& cursor() const { return machine.screen.cursor(); }

  // The order of these members matters, as they are constructed in it: assembly takes the machine
  // and the address of keys, console refers into assembly, and road is made from assembly.
  FakeMachine machine;
  BurstKeys keys;
  support::ConsoleRig assembly;
  Console& console;
  KeyboardInput road;
  std::optional<LineEditor<KeyboardInput>> lineEditor;
};

// What the screen shows for "? " and a line, trailing blanks cut.
std::string shownRow(const std::string& line) {
  // The search finds at least the '?' of the prompt, so it cannot come back empty-handed. An empty
  // line gives "?". The result is one string without wrapping, so it fits a screen row only while
  // the prompt and the line are no wider than the screen.
  std::string shown = values::cp866ToUtf8("? " + line);
  return shown.erase(shown.find_last_not_of(' ') + 1);
}

// What one script must leave behind once all its keys are handled: the editor's state and the
// total number of bells.
struct KeyCase {
  const char* name;
  std::vector<KeyEvent> keys;
  std::string line;  // code page 866 bytes
  std::size_t cursor;
  bool insert;
  long beeps;
};

// Plays each case on a new Rig, one key a burst, and then compares three views of the result: the
// editor's state, the screen row with its cursor, and the text that Enter gives back.
TEST(LineEditor, KeyTable) {
  // Some expected values worked out: Tab goes to the next multiple of 8, so from index 3 it puts 5
  // blanks and from index 8 it puts 8. In "аб1 в" the word before the end starts at the digit,
  // index 2, as the Cyrillic letters count as separators. The last case has 7 named keys and 5
  // codes without a meaning, hence 12 beeps.
  const std::vector<KeyCase> cases = {
      {"typing", keysOf({"abc"}), "abc", 3, false, 0},
      {"overwrite from the cursor", keysOf({"abcd", Key::left, Key::left, Key::left, "XY"}), "aXYd",
       3, false, 0},
      {"overwrite runs past the end", keysOf({"ab", Key::left, "XYZ"}), "aXYZ", 4, false, 0},
      {"Ins inserts before the cursor", keysOf({"abc", Key::home, Key::insert, "XY"}), "XYabc", 2,
       true, 0},
      {"Ctrl-R switches on and off", keysOf({"abc", Key::home, ctrl('R'), "X", ctrl('R'), "Y"}),
       "XYbc", 2, false, 0},
      {"Backspace", keysOf({"abc", Key::left, code(8)}), "ac", 1, false, 0},
      {"Backspace at index 0 deletes under the cursor", keysOf({"abc", Key::home, code(8)}), "bc",
       0, false, 0},
      {"Backspace on an empty line", keysOf({code(8)}), "", 0, false, 0},
      {"Del", keysOf({"abc", Key::home, Key::del}), "bc", 0, false, 0},
      {"Del at the end", keysOf({"abc", Key::del}), "abc", 3, false, 0},
      {"Esc", keysOf({"abc", Key::left, code(27)}), "", 0, false, 0},
      {"Ctrl-U", keysOf({"abc", ctrl('U')}), "", 0, false, 0},
      {"Ctrl-E", keysOf({"abcd", Key::left, Key::left, ctrl('E')}), "ab", 2, false, 0},
      {"Ctrl-End", keysOf({"abcd", Key::left, Key::left, Key::ctrlEnd}), "ab", 2, false, 0},
      {"Home", keysOf({"abc", Key::home}), "abc", 0, false, 0},
      {"Ctrl-K", keysOf({"abc", ctrl('K')}), "abc", 0, false, 0},
      {"End", keysOf({"abc", Key::home, Key::end}), "abc", 3, false, 0},
      {"Ctrl-N", keysOf({"abc", Key::home, ctrl('N')}), "abc", 3, false, 0},
      {"Left at index 0", keysOf({"ab", Key::home, Key::left}), "ab", 0, false, 0},
      {"Ctrl-]", keysOf({"ab", code(29)}), "ab", 1, false, 0},
      {"Right inside", keysOf({"abc", Key::home, Key::right}), "abc", 1, false, 0},
      {"Right at the end puts a blank", keysOf({"12", Key::right}), "12 ", 3, false, 0},
      {"Ctrl-backslash at the end", keysOf({"12", code(28)}), "12 ", 3, false, 0},
      {"Ctrl-Left to the word before", keysOf({"ab cd,ef", Key::ctrlLeft}), "ab cd,ef", 6, false,
       0},
      {"Ctrl-Left over separators", keysOf({"ab cd,ef", Key::ctrlLeft, Key::ctrlLeft}), "ab cd,ef",
       3, false, 0},
      {"Ctrl-B to index 0", keysOf({"  ab", ctrl('B'), ctrl('B')}), "  ab", 0, false, 0},
      {"Cyrillic letters separate words", keysOf({"аб1 в"_cp866.view(), Key::ctrlLeft}),
       std::string("аб1 в"_cp866.view()), 2, false, 0},
      {"Ctrl-Right to the next word", keysOf({"ab  cd", Key::home, Key::ctrlRight}), "ab  cd", 4,
       false, 0},
      {"Ctrl-F to the end", keysOf({"ab  cd", Key::home, ctrl('F'), ctrl('F')}), "ab  cd", 6, false,
       0},
      {"Tab at index 3", keysOf({"abc", code(9)}), "abc     ", 8, false, 0},
      {"Tab at index 8", keysOf({"abcdefgh", code(9)}), "abcdefgh        ", 16, false, 0},
      {"Tab overwrites", keysOf({"abcdefghij", Key::home, code(9)}), "        ij", 8, false, 0},
      {"Tab inserts", keysOf({"ab", Key::home, Key::insert, code(9)}), "        ab", 8, true, 0},
      {"Ctrl-J does nothing", keysOf({"ab", ctrl('J')}), "ab", 2, false, 0},
      {"F1 to F12 do nothing", keysOf({"ab", Key::f1, Key::f5, Key::f10, Key::f12}), "ab", 2, false,
       0},
      {"a modifier alone and a release are no keys",
       keysOf({"ab", Key::shiftLeft, Key::ctrlAlone,
               KeyEvent{Key::character, 'x', false, false, true}}),
       "ab", 2, false, 0},
      {"the typed control codes",
       keysOf({code(1), code(4), code(15), code(16), code(17), code(19), code(22), code(23),
               code(24), code(25), code(26)}),
       "\x01\x04\x0f\x10\x11\x13\x16\x17\x18\x19\x1a", 11, false, 0},
      {"code page 866 characters", keysOf({"Быки"_cp866.view(), code(127), code(255)}),
       std::string("Быки"_cp866.view()) + "\x7f\xff", 6, false, 0},
      {"keys without a meaning beep",
       keysOf({"ab", Key::up, Key::down, Key::ctrlHome, Key::ctrlPageDown, Key::pageUp,
               Key::pageDown, Key::unknown, code(7), code(12), code(30), code(31), code(0)}),
       "ab", 2, false, 12},
  };
  for (const KeyCase& t : cases) {
    SCOPED_TRACE(t.name);
    Rig rig;
    for (const KeyEvent& k : t.keys) rig.keys.bursts.push_back({k});
    rig.runToWait();
    const console::LineEditState& s = rig.editor().state();
    EXPECT_EQ(s.line, t.line);
    EXPECT_EQ(s.cursor, t.cursor);
    EXPECT_EQ(s.insertMode, t.insert);
    EXPECT_EQ(rig.beeps(), t.beeps);
    // Trailing blanks are cut on both sides, so the row cannot tell "12 " from "12". The checks of
    // the line and the cursor above are what catch a missing blank.
    EXPECT_EQ(rig.row(1), shownRow(t.line));
    EXPECT_EQ(rig.cursor().at.row, 1);
    // The prompt takes columns 1 and 2, so index 0 is column 3.
    EXPECT_EQ(rig.cursor().at.column, 3 + static_cast<int>(t.cursor));
    EXPECT_TRUE(rig.cursor().visible);
    EXPECT_EQ(rig.cursor().shape, t.insert ? CursorShape::block : CursorShape::underline);
    // The same editor is run again with Enter, which shows that stopping at a wait lost nothing of
    // the line.
    EXPECT_EQ(rig.finish(), t.line);
    EXPECT_FALSE(rig.cursor().visible);
  }
}

// Which keys switch insert mode off before their work, and which leave it.
TEST(LineEditor, KeysThatEndInsertMode) {
  // A key, and whether insert mode is still on after it.
  struct ModeCase {
    Press key;
    bool stays;
  };
  const std::vector<ModeCase> cases = {
      {code(27), false},      {ctrl('U'), false}, {ctrl('E'), false},      {Key::ctrlEnd, false},
      {Key::home, false},     {ctrl('K'), false}, {Key::end, false},       {ctrl('N'), false},
      {Key::left, false},     {code(29), false},  {Key::right, false},     {code(28), false},
      {Key::ctrlLeft, false}, {ctrl('B'), false}, {Key::ctrlRight, false}, {ctrl('F'), false},
      {ctrl('J'), false},     {code(8), true},    {Key::del, true},        {code(9), true},
      {ctrl('T'), true},      {Key::f1, true},    {Key::up, true},         {"x", true},
  };
  for (const ModeCase& t : cases) {
    // The cases have no names, so the trace shows a number made of both parts of the key event.
    // The character codes used here are below 1000 and do not run into the key's part.
    SCOPED_TRACE(t.key.keys.front().code + 1000 * static_cast<int>(t.key.keys.front().key));
    Rig rig;
    // Left comes before Insert because Left itself ends insert mode. It puts the cursor at index 1
    // of "ab", with a character on either side, so Backspace and Del both have something to
    // delete.
    rig.type({"ab", Key::left, Key::insert, t.key});
    rig.runToWait();
    EXPECT_EQ(rig.editor().state().insertMode, t.stays);
  }
}

// The line's limit is 255 characters. Bells add up over both runs: one for "b", then one each for
// the inserted "y", for Right and for Tab makes 4. Home, "x", Insert and End add none.
TEST(LineEditor, FullLineBeepsOnceAndStillOverwrites) {
  Rig rig;
  rig.type({std::string(255, 'a'), "b"});
  rig.runToWait();
  EXPECT_EQ(rig.editor().state().line, std::string(255, 'a'));
  EXPECT_EQ(rig.beeps(), 1);
  // Overwriting inside the full line is taken; inserting, Right at the end
  // and Tab are not.
  rig.type({Key::home, "x", Key::insert, "y", Key::end, Key::right, code(9)});
  rig.runToWait();
  EXPECT_EQ(rig.editor().state().line, "x" + std::string(254, 'a'));
  EXPECT_EQ(rig.beeps(), 4);
}

TEST(LineEditor, TypedAheadGroupIsDroppedWhole) {
  Rig rig;
  rig.paste({std::string(250, 'a')});
  // 250 + 16 = 266 is over 255, so none of the 16 goes in, although 5 would fit, and the group
  // costs one beep. The five "c" typed singly then fill the line to 255, and "d" gives the second
  // beep.
  rig.paste({std::string(16, 'b')});
  rig.type({"ccccc", "d"});
  rig.runToWait();
  EXPECT_EQ(rig.editor().state().line, std::string(250, 'a') + "ccccc");
  EXPECT_EQ(rig.beeps(), 2);
}

// A long paste is put 16 characters at a time and shown in a couple of
// frames; once a group no longer fits, every later one is dropped.
TEST(LineEditor, PasteIsDrawnInFewFrames) {
  Rig rig;
  rig.paste({std::string(100, 'p')});
  rig.runToWait();
  EXPECT_EQ(rig.editor().state().line, std::string(100, 'p'));
  EXPECT_LE(rig.machine.display.frames, 3);
  // The prompt and 100 characters take 102 cells, which leaves 22 for the second row of 80.
  EXPECT_EQ(rig.row(2), std::string(22, 'p'));

  Rig big;
  // 10000 characters make 625 groups of 16. Fifteen of them fill 240 places, and a sixteenth would
  // need 256. The other 610 groups beep once each. With the prompt the line takes 242 cells, three
  // rows of 80 and two cells of the fourth.
  big.paste({std::string(10000, 'q')});
  big.runToWait();
  EXPECT_EQ(big.editor().state().line, std::string(240, 'q'));
  EXPECT_EQ(big.beeps(), 625 - 15);
  EXPECT_LE(big.machine.display.frames, 3);
  EXPECT_EQ(big.row(4), "qq");
}

// Of the 500 keys 255 are taken and 245 beep. Each later Insert then flips the mode. With insert
// on, "x" does not fit and beeps. With insert off, it overwrites and moves on. Six rounds give
// three beeps and three overwritten characters, so the cursor ends at index 3.
TEST(LineEditor, HeldKeyAndInsAtTheLimit) {
  Rig rig;
  for (int i = 0; i < 500; ++i) rig.type({"r"});
  rig.type({Key::home});
  for (int i = 0; i < 6; ++i) rig.type({Key::insert, "x"});
  rig.runToWait();
  const console::LineEditState& s = rig.editor().state();
  EXPECT_EQ(s.line, "xxx" + std::string(252, 'r'));
  EXPECT_EQ(s.cursor, 3u);
  EXPECT_EQ(rig.beeps(), 245 + 3);
}

// The prompt and 78 characters fill 80 cells, so index 78 belongs to row 2, column 1. Enter leaves
// the position there and the row blank.
TEST(LineEditor, RowFilledExactlyShowsCursorOnNextRow) {
  Rig rig;
  rig.type({std::string(78, 'f')});
  rig.runToWait();
  EXPECT_EQ(rig.row(1), "? " + std::string(78, 'f'));
  EXPECT_EQ(rig.cursor().at.row, 2);
  EXPECT_EQ(rig.cursor().at.column, 1);
  EXPECT_EQ(rig.finish(), std::string(78, 'f'));
  EXPECT_EQ(rig.position(), (console::Position{2, 1}));
  EXPECT_EQ(rig.row(2), "");
}

TEST(LineEditor, PromptFillingTheRowMovesTheCursorBeforeTheFirstKey) {
  // The dashes are written before the editor is first asked for, so they count as part of the
  // prompt. The script is empty: the move to row 2 has to happen before any key arrives.
  Rig rig(10, 5);
  for (int i = 0; i < 8; ++i) rig.console.putCharOnScreen('-');
  rig.runToWait();
  EXPECT_EQ(rig.row(1), "? --------");
  EXPECT_EQ(rig.cursor().at.row, 2);
  EXPECT_EQ(rig.cursor().at.column, 1);
  EXPECT_EQ(rig.finish(), "");
  EXPECT_EQ(rig.position(), (console::Position{2, 1}));
}

// After the insert the line has 101 characters: row 1 holds the prompt, "X" and 77 "a", and the
// last "a" moves down in front of the "b"s. Enter leaves the console position at the cursor's
// cell, row 1, and does not take it to the end of the line.
TEST(LineEditor, WrappedLineEditsAndEnterFromItsFirstRow) {
  Rig rig;
  rig.type({std::string(78, 'a') + std::string(22, 'b'), Key::home, Key::insert, "X"});
  rig.runToWait();
  EXPECT_EQ(rig.row(1), "? X" + std::string(77, 'a'));
  EXPECT_EQ(rig.row(2), "a" + std::string(22, 'b'));
  EXPECT_EQ(rig.cursor().at.row, 1);
  EXPECT_EQ(rig.cursor().at.column, 4);
  EXPECT_EQ(rig.finish(), "X" + std::string(78, 'a') + std::string(22, 'b'));
  EXPECT_EQ(rig.position(), (console::Position{1, 4}));
}

// 102 cells cover two rows, so erasing must blank the second row too and bring the cursor back up
// to the cell after the prompt.
TEST(LineEditor, EscErasesAWrappedLine) {
  Rig rig;
  rig.type({std::string(100, 'e'), code(27)});
  rig.runToWait();
  EXPECT_EQ(rig.row(1), "?");
  EXPECT_EQ(rig.row(2), "");
  EXPECT_EQ(rig.cursor().at.row, 1);
  EXPECT_EQ(rig.cursor().at.column, 3);
}

// A 10 x 4 screen, window rows 1 to 3, the prompt on the window's last row.
TEST(LineEditor, LongLineScrollsTheWindowAndEditsStayInStep) {
  // The prompt and 25 letters take 27 cells, rows of 10, 10 and 7. Starting on row 3, the line
  // scrolls the window twice and its prompt ends on row 1. Row 4 lies outside the window, and the
  // text there must not move.
  Rig rig(10, 4, 3);
  rig.machine.screen.writeRun(4, 1, "last", 7);
  rig.type({"abcdefghijklmnopqrstuvwxy"});
  rig.runToWait();
  EXPECT_EQ(rig.row(1), "? abcdefgh");
  EXPECT_EQ(rig.row(2), "ijklmnopqr");
  EXPECT_EQ(rig.row(3), "stuvwxy");
  EXPECT_EQ(rig.row(4), "last");
  EXPECT_EQ(rig.cursor().at.row, 3);
  EXPECT_EQ(rig.cursor().at.column, 8);
  // Backspace at index 0 deletes the "a" under the cursor, and Right goes to index 1, column 4.
  // All three rows must shift left by one cell, at the place the prompt was scrolled to.
  rig.type({Key::home, code(8), Key::right});
  rig.runToWait();
  EXPECT_EQ(rig.row(1), "? bcdefghi");
  EXPECT_EQ(rig.row(3), "tuvwxy");
  EXPECT_EQ(rig.cursor().at.row, 1);
  EXPECT_EQ(rig.cursor().at.column, 4);
  // The prompt stays on row 1 after Esc: shortening the line does not scroll the window back.
  rig.type({code(27)});
  rig.runToWait();
  EXPECT_EQ(rig.row(1), "?");
  EXPECT_EQ(rig.row(2), "");
  EXPECT_EQ(rig.row(3), "");
  EXPECT_EQ(rig.row(4), "last");
}

// An insert whose redraw ends in the last cell of a row: the blank after it
// starts the next row, which at the window's bottom scrolls the window
// before the cursor goes back into the line.
TEST(LineEditor, RedrawEndingInTheLastColumnStartsTheNextRow) {
  // promptRow is where the prompt is written and promptRowAfter where it must stand at the end.
  // They differ by one when starting the next row scrolls the window.
  struct Case {
    const char* name;
    int width, rows, promptRow;
    std::size_t typed;  // ones before Home, Insert, "2"
    int promptRowAfter;
  };
  // With the inserted "2" and the prompt, 117 typed characters make 120 cells, three full rows of
  // 40, and 77 make 80, one full row. The window ends one row above the screen's last: from row 7
  // of 10 the line fills rows 7 to 9, so the next row costs one scroll and the prompt goes to row
  // 6. From row 1 it fills rows 1 to 3 and nothing scrolls.
  const Case cases[] = {
      {"three rows ending on the window's bottom", 40, 10, 7, 117, 6},
      {"one row ending on the window's bottom", 80, 25, 24, 77, 23},
      {"ending above the window's bottom", 40, 10, 1, 117, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(c.width, c.rows, c.promptRow);
    rig.machine.screen.writeRun(c.rows, 1, "last", 7);
    rig.type({std::string(c.typed, '1'), Key::home, Key::insert, "2"});
    rig.runToWait();
    const std::string line = "2" + std::string(c.typed, '1');
    // The cells divide evenly by the width in every case. For the first one this is 6 + 120 / 40 -
    // 1 = 8, which leaves row 9 as the blank next row.
    const int lastRow = c.promptRowAfter + static_cast<int>((line.size() + 2) / c.width) - 1;
    EXPECT_EQ(rig.row(c.promptRowAfter), "? 2" + std::string(c.width - 3, '1'));
    EXPECT_EQ(rig.row(lastRow).size(), static_cast<std::size_t>(c.width));
    EXPECT_EQ(rig.row(lastRow + 1), "");
    EXPECT_EQ(rig.row(c.rows), "last");
    EXPECT_EQ(rig.cursor().at.row, c.promptRowAfter);
    EXPECT_EQ(rig.cursor().at.column, 4);
    EXPECT_EQ(rig.finish(), line);
    EXPECT_EQ(rig.position(), (console::Position{c.promptRowAfter, 4}));
  }
}

// A window of one row holds only the row of the cursor's end; the rest of
// the line has scrolled away, and editing it must not write outside the
// window.
TEST(LineEditor, LineLongerThanTheWindow) {
  Rig rig(10, 2);
  // "Z" replaces the "a", which is no longer on the screen, so that edit shows only in the state.
  // After End and Backspace the visible row holds the cells from "s" on: six letters, and the
  // cursor in column 7.
  rig.type({"abcdefghijklmnopqrstuvwxy", Key::home, "Z", Key::end, code(8)});
  rig.runToWait();
  EXPECT_EQ(rig.editor().state().line, "Zbcdefghijklmnopqrstuvwx");
  EXPECT_EQ(rig.row(1), "stuvwx");
  EXPECT_EQ(rig.cursor().at.row, 1);
  EXPECT_EQ(rig.cursor().at.column, 7);
  EXPECT_EQ(rig.row(2), "");
}

TEST(LineEditor, FunctionKeyLineLastsAcrossLinesAndClearScreen) {
  const std::string fields =
      "1       2       3       4       5       6       7       8       9       10";
  Rig rig;
  // Ctrl-T switches the line on the screen's last row. Drawing it must not move the console
  // position, which stays after "ab" at column 5.
  rig.type({"ab", ctrl('T')});
  rig.runToWait();
  EXPECT_EQ(rig.row(25), fields);
  EXPECT_EQ(rig.position(), (console::Position{1, 5}));
  EXPECT_EQ(rig.finish(), "ab");
  rig.console.clearScreen();
  EXPECT_EQ(rig.row(25), fields);
  // A new editor still finds the line shown, as the switch is kept by the console. The next Ctrl-T
  // therefore hides it. The cleared screen has no prompt, so "c" stands alone in row 1.
  rig.lineEditor.reset();  // the next line on the same console
  rig.type({"c", ctrl('T')});
  rig.runToWait();
  EXPECT_EQ(rig.row(25), "");
  EXPECT_EQ(rig.row(1), "c");
}

TEST(FunctionKeyLine, FieldsFollowTheWidth) {
  struct WidthCase {
    int width;
    std::string row;
  };
  // A field is 8 columns wide, and only whole fields are drawn: none in 7 columns, 2 in 20 with 4
  // columns left over, 12 in 100.
  const std::vector<WidthCase> cases = {
      {7, ""},
      {20, "1       2"},
      {100,
       "1       2       3       4       5       6       7       8       9       10      11"
       "      12"},
  };
  for (const WidthCase& t : cases) {
    SCOPED_TRACE(t.width);
    FakeMachine machine(t.width, 3);
    Console console(machine.devices());
    // Old text on the last row shows that switching the line on clears the row even when no field
    // fits, and that hiding it leaves blanks and does not bring the old text back.
    machine.screen.writeRun(3, 1, "old", 7);
    console::FunctionKeyLine& keys = console.functionKeyLine();
    keys.toggle(machine.screen, console.state());
    EXPECT_EQ(screenRow(machine.screen, 3), t.row);
    keys.hide(machine.screen, console.state());
    EXPECT_FALSE(keys.shown());
    EXPECT_EQ(screenRow(machine.screen, 3), "");
  }
}

// Unlike Enter, a break takes the position to the end of the line, wherever the cursor was: after
// "12" that is 2 + 2 + 1 = 5. Characters typed ahead of the break key are still put and shown.
TEST(LineEditor, BreakLeavesTheCursorAtTheEndOfTheLine) {
  struct BreakCase {
    const char* name;
    std::vector<std::vector<KeyEvent>> bursts;
    console::Position position;
    std::string row;
  };
  const std::vector<BreakCase> cases = {
      {"Ctrl-C after 12", {keysOf({"1"}), keysOf({"2"}), keysOf({ctrl('C')})}, {1, 5}, "? 12"},
      {"Ctrl-Break inside the line",
       {keysOf({"12"}), keysOf({Key::home}), keysOf({Key::ctrlBreak})},
       {1, 5},
       "? 12"},
      {"typed ahead before Ctrl-C", {keysOf({"12", ctrl('C')})}, {1, 5}, "? 12"},
      {"a line that fills the row",
       {keysOf({std::string(78, 'w')}), keysOf({Key::home, ctrl('C')})},
       {1, 81},
       "? " + std::string(78, 'w')},
  };
  for (const BreakCase& t : cases) {
    SCOPED_TRACE(t.name);
    Rig rig;
    rig.keys.bursts.assign(t.bursts.begin(), t.bursts.end());
    EXPECT_EQ(rig.runToWayOut().kind, WayOutKind::breakKey);
    EXPECT_EQ(rig.position(), t.position);
    EXPECT_EQ(rig.row(1), t.row);
    EXPECT_FALSE(rig.cursor().visible);
  }
}

TEST(LineEditor, FinishedLineReachesRedirectedOutputAndPrinter) {
  // The editing is drawn on the screen although the output is a stream. The stream gets the
  // finished text once, without the prompt.
  Rig stream(80, 25, 1, true);
  stream.type({"12"});
  EXPECT_EQ(stream.finish(), "12");
  EXPECT_EQ(stream.machine.output.bytes, "12");
  EXPECT_EQ(stream.row(1), "? 12");

  Rig printing;
  // Switched on after the Rig has written the prompt. The printer must get the whole line even
  // though Left put the cursor on its last character, and the position stays at that character,
  // column 4.
  printing.console.state().printerEcho = true;
  printing.type({"12", Key::left});
  EXPECT_EQ(printing.finish(), "12");
  EXPECT_EQ(printing.machine.printer.bytes, "12");
  EXPECT_EQ(printing.row(1), "? 12");
  EXPECT_EQ(printing.position(), (console::Position{1, 4}));

  Rig failing;
  failing.console.state().printerEcho = true;
  failing.machine.printer.failing = true;
  // Enter is part of the script here because the run is expected to leave with an error. The error
  // must carry the call site given to the editor.
  failing.type({"1", code(13)});
  const WayOut way = failing.runToWayOut();
  EXPECT_EQ(way.kind, WayOutKind::fatalError);
  EXPECT_EQ(way.error, values::ErrorNumber::deviceIoError);
  EXPECT_EQ(way.site.segment, 0x12);
}

// The requests of the keys the watcher has seen are carried out during line
// input, before the editor waits: the printer copy switched by Ctrl-PrtSc,
// typed alone or among keys pasted with it.
TEST(LineEditor, CarriesOutKeyRequestsWhileItReads) {
  const KeyEvent ctrlPrtSc{Key::printScreen, 0, true, false, false};
  Rig typed;
  // Three presses switch the copy on, off and on again, so it ends on, and the one switch-off ends
  // one printer job. The key itself puts nothing into the line.
  typed.type({"a", ctrlPrtSc, "b", ctrlPrtSc, "c", ctrlPrtSc});
  typed.runToWait();
  EXPECT_TRUE(typed.console.state().printerEcho);
  EXPECT_EQ(typed.machine.printer.jobEnds, 1);
  EXPECT_FALSE(typed.assembly.input.watchState().requestPending);
  EXPECT_EQ(typed.editor().state().line, "abc");
  Rig pasted;
  // All in one burst: the request in the middle must be carried out, and the characters on both
  // sides of it kept.
  pasted.paste({"a", ctrlPrtSc, "bc"});
  pasted.runToWait();
  EXPECT_TRUE(pasted.console.state().printerEcho);
  EXPECT_FALSE(pasted.assembly.input.watchState().requestPending);
  EXPECT_EQ(pasted.editor().state().line, "abc");
}

// A beep written into a redirected output while a key is handled reaches it
// before the editor waits for the next key. (On the terminal the bell rings
// in the frame presented before the wait.)
TEST(LineEditor, OutputIsFlushedBeforeEachKeyRead) {
  // Remembers how many bytes there were at the last flush, so flushed equal to the size means that
  // nothing is held back.
  struct TrackedOutput : console::ByteOutput {
    std::string bytes;
    std::size_t flushed = 0;
    void take(std::string_view more) override { bytes.append(more); }
    void flush() override { flushed = bytes.size(); }
  };
  // Compares the two numbers at each key read, before the key is handed over. It keeps a reference
  // to the output, which must therefore be declared before it and outlive it.
  struct CheckingKeys : BurstKeys {
    explicit CheckingKeys(const TrackedOutput& out) : output(out) {}
    KeyEvent readKey() override {
      if (output.flushed != output.bytes.size()) ++unflushedReads;
      return BurstKeys::readKey();
    }
    const TrackedOutput& output;
    int unflushedReads = 0;
  };
  FakeMachine machine;
  machine.outputIsStream = true;
  TrackedOutput output;
  CheckingKeys keys(output);
  // Up and code 7 have no meaning to the editor, so each writes one beep into the output. The
  // reads of the keys after them are where an unflushed beep would be counted.
  keys.bursts = {{console::namedKey(Key::up)}, {code(7)}, {code('a')}, {code(13)}};
  console::Devices devices = machine.devices();
  // Both devices are replaced before the rig is built from them, so the machine's own output sees
  // none of these bytes.
  devices.output = &output;
  devices.keys = &keys;
  support::ConsoleRig rig(devices);
  EXPECT_EQ(rig.editLine({}), "a");
  EXPECT_EQ(output.bytes, "\a\aa") << "two beeps, then the line copied at Enter";
  EXPECT_EQ(keys.unflushedReads, 0);
}

}  // namespace
