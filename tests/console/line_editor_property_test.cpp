// Random keys into the line editor, held keys and pastes among them. Every
// time the editor reads a key with no typed-ahead character pending, the
// line must be within its limits and the screen must show it: "? " and the
// line, wrapped at the width, blanks after it, the console position at the
// cell of the cursor index, and the function-key line as switched. A window
// too small for a full line is run too, for the limits and the position.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/line_input/line_editor.h"
#include "support/console_rig.h"
#include "support/fake_devices.h"
#include "values/cp866.h"

namespace {

using console::Console;
using console::Key;
using console::KeyboardInput;
using console::KeyEvent;
using Editor = console::LineEditor<KeyboardInput>;

constexpr Key kNamedKeys[] = {
    Key::up,      Key::down,         Key::left,      Key::right,     Key::home,
    Key::end,     Key::pageUp,       Key::pageDown,  Key::insert,    Key::del,
    Key::f1,      Key::f10,          Key::ctrlLeft,  Key::ctrlRight, Key::ctrlHome,
    Key::ctrlEnd, Key::ctrlPageDown, Key::shiftLeft, Key::capsLock,  Key::unknown,
};

// Keys drawn at random, in bursts: a burst arrives whole when the editor
// reads with nothing waiting. Checks the editor at each read.
class CheckingKeys : public console::KeySource {
 public:
  CheckingKeys(unsigned seed, int count) : random_(seed), left_(count) {}

  void attach(Console& console, const Editor& editor, const KeyboardInput& input) {
    console_ = &console;
    editor_ = &editor;
    input_ = &input;
  }
  bool keyWaiting() override { return burst_ > 0; }
  void discardTypeahead() override { burst_ = 0; }
  void waitForNewKey(std::optional<std::chrono::milliseconds>) override {}

  // One key a batch, the editor checked at each.
  void readKeys(std::vector<KeyEvent>& keys) override { keys.push_back(nextKey()); }

 private:
  KeyEvent nextKey() {
    const bool waited = burst_ == 0;
    if (waited) {
      pasting_ = pick(4) == 0;
      burst_ = pasting_ ? 1 + pick(60) : 1;
    }
    --burst_;
    if (!input_->midRun()) check(waited);
    if (left_-- <= 0) {
      burst_ = 0;
      return console::characterKey(13);
    }
    return pasting_ ? randomCharacter() : randomKey();
  }

 public:
  int checks = 0;
  std::size_t longest = 0;  // the longest line seen

 private:
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

  KeyEvent randomCharacter() {
    return console::characterKey(static_cast<console::Byte>(32 + pick(224)));
  }

  KeyEvent randomKey() {
    const int kind = pick(10);
    if (kind < 6) return randomCharacter();
    if (kind < 8) {
      // Any control code but Ctrl-C and Enter, which end the line.
      int c = pick(30);
      c += c >= 3 ? 1 : 0;
      c += c >= 13 ? 1 : 0;
      return console::characterKey(static_cast<console::Byte>(c));
    }
    return console::namedKey(kNamedKeys[pick(std::size(kNamedKeys))]);
  }

  void check(bool waited) {
    ++checks;
    const console::LineEditState& s = editor_->state();
    longest = std::max(longest, s.line.size());
    ASSERT_LE(s.line.size(), console::kMaxLineLength);
    ASSERT_EQ(s.line.find('\0'), std::string::npos);
    ASSERT_LE(s.cursor, s.line.size());
    const console::ConsoleState& c = console_->state();
    ASSERT_GE(c.cursorRow, c.windowTop);
    ASSERT_LE(c.cursorRow, c.windowBottom);
    ASSERT_LE(c.cursorColumn, c.screenWidth);
    const console::Screen& screen = console_->screen();
    ASSERT_EQ(screen.cursor().visible, waited);
    if (waited) {
      ASSERT_EQ(screen.cursor().shape,
                s.insertMode ? console::CursorShape::block : console::CursorShape::underline);
    }
    const int width = c.screenWidth;
    const int cells = width * c.windowBottom;
    // A window too small for the longest line scrolls it; only the limits
    // and the position are checked there.
    if (cells < 2 + static_cast<int>(console::kMaxLineLength) + 1) return;
    std::string expected = "? " + s.line;
    expected.resize(static_cast<std::size_t>(cells), ' ');
    std::string shown;
    for (int row = 1; row <= c.windowBottom; ++row) {
      for (int column = 1; column <= width; ++column) {
        shown.push_back(static_cast<char>(screen.cell(row, column).character));
      }
    }
    ASSERT_EQ(values::cp866ToUtf8(shown), values::cp866ToUtf8(expected));
    const int offset = 2 + static_cast<int>(s.cursor);
    ASSERT_EQ(c.cursorRow, 1 + offset / width);
    ASSERT_EQ(c.cursorColumn, 1 + offset % width);
    const bool lastRowBlank = screen.cell(c.screenRows, 1).character == ' ';
    ASSERT_EQ(lastRowBlank, !console_->functionKeyLine().shown());
  }

  std::mt19937 random_;
  int left_;
  int burst_ = 0;         // keys of the current burst still waiting
  bool pasting_ = false;  // the current burst is a paste of characters
  Console* console_ = nullptr;
  const Editor* editor_ = nullptr;
  const KeyboardInput* input_ = nullptr;
};

struct Shape {
  int width;
  int rows;
};

TEST(LineEditorProperty, RandomKeysKeepTheLineAndTheScreenInStep) {
  for (const Shape shape : {Shape{80, 25}, Shape{20, 16}, Shape{9, 3}}) {
    for (unsigned seed = 1; seed <= 12; ++seed) {
      SCOPED_TRACE(std::to_string(shape.width) + "x" + std::to_string(shape.rows) + " seed " +
                   std::to_string(seed));
      support::FakeMachine machine(shape.width, shape.rows);
      CheckingKeys keys(seed, 3000);
      support::ConsoleRig rig(machine, &keys);
      Console& console = rig.console;
      console.putChar('?');
      console.putChar(' ');
      KeyboardInput input = rig.keyboardInput();
      Editor editor(console, input, console::CallSite{});
      keys.attach(console, editor, input);
      const values::Text line = editor.run();
      EXPECT_EQ(std::string(line.bytes()), editor.state().line);
      EXPECT_GT(keys.checks, 100);
      EXPECT_EQ(keys.longest, console::kMaxLineLength);  // the keys reach the limit
      if (testing::Test::HasFatalFailure()) return;
    }
  }
}

}  // namespace
