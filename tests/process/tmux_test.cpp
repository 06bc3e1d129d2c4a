// The game in a real terminal: a tmux pane of 80 x 25 on a private server,
// typed into with send-keys and read back with capture-pane.

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <thread>

#include "support/editor_key_cases.h"
#include "support/game_texts.h"
#include "support/process_runner.h"
#include "support/tmux_pane.h"
#include "support/tools.h"

namespace {

using std::chrono::milliseconds;
using Rows = support::PaneRows;

// A shell in a tmux pane, in which the game is started with the clock
// running: a test here does not know the secret, and guesses 1123, which is
// never the secret since its digits repeat.
class TmuxGame : public testing::Test {
 protected:
  void SetUp() override {
    BC_NEED_TOOL("tmux");
    pane_ = std::make_unique<support::TmuxPane>();
    dir_ = pane_->dir();
  }

  // The shell words that start the game.
  virtual std::string gameCommand() { return support::gameBinary(); }

  // Starts the game from the shell, recording the terminal's settings
  // before and after it and its exit status.
  void startGame() {
    type("stty -g >" + dir_ + "/before; " + gameCommand() + "; echo status=$?; stty -g >" + dir_ +
         "/after");
    press("Enter");
  }

  void type(const std::string& text) { pane_->type(text); }
  void press(const std::string& key) { pane_->press(key); }
  Rows rows() { return pane_->rows(); }
  Rows waitFor(const std::function<bool(const Rows&)>& ready) { return pane_->waitFor(ready); }
  Rows waitForRow(int row, const std::string& text) { return pane_->waitForRow(row, text); }
  support::PaneCursor cursor() { return pane_->cursor(); }
  static std::string dump(const Rows& rows) { return support::TmuxPane::dump(rows); }
  static std::string slurp(const std::string& path) { return support::fileText(path); }

  std::unique_ptr<support::TmuxPane> pane_;
  std::string dir_;
};

using support::kBanner;
using support::kRules;

// A score row as the pane shows it, without its trailing blank.
bool isScoreRow(const std::string& row) {
  static const std::regex score("Быки: [0-4]       Коровы: [0-4]");
  return std::regex_match(row, score);
}

// The same, with the game started at midnight, when its secret is 7641; for
// the plain build only, since the clock is frozen by faketime.
class TmuxGameAtMidnight : public TmuxGame {
 protected:
  void SetUp() override {
    BC_NEED_PLAIN_GAME();
    BC_NEED_TOOL("faketime");
    TmuxGame::SetUp();
  }
  std::string gameCommand() override { return support::frozenGameCommand("2026-12-22 00:00:00"); }
};

TEST_F(TmuxGame, OpeningScreenOnAClearedTerminalWithTheCursorAtThePrompt) {
  startGame();
  const Rows screen = waitForRow(5, "?");
  const Rows expected = {kBanner, "", kRules, "", "?"};
  for (size_t row = 0; row < 25; ++row) {
    EXPECT_EQ(screen[row], row < expected.size() ? expected[row] : "") << dump(screen);
  }
  const support::PaneCursor shown = cursor();
  EXPECT_EQ(shown.at, (console::Position{5, 3}));
  EXPECT_TRUE(shown.visible);
}

TEST_F(TmuxGame, AGuessIsEchoedEditedAndScored) {
  startGame();
  waitForRow(5, "?");
  type("11x");
  waitForRow(5, "? 11x");
  EXPECT_EQ(cursor().at.column, 6);
  press("BSpace");
  type("23");
  press("Enter");
  const Rows screen = waitForRow(8, "?");
  EXPECT_EQ(screen[4], "? 1123");
  EXPECT_TRUE(isScoreRow(screen[5])) << dump(screen);
  EXPECT_EQ(screen[6], "");
}

TEST_F(TmuxGame, TheWindowScrollsAndTheLastRowStaysBlank) {
  startGame();
  waitForRow(5, "?");
  // Ten guesses typed ahead at once, faster than the screen is drawn: 3 + 3
  // * 10 + 2 lines, so the window of 24 rows has scrolled 11 times.
  std::string guesses;
  for (int i = 0; i < 10; ++i) guesses += "1123\r";
  type(guesses);
  const Rows screen =
      waitFor([](const Rows& r) { return r[23] == "?" && isScoreRow(r[21]) && r[0] != kBanner; });
  // Rows 1 to 24 show lines 12 to 35: the third guess's score, then a
  // blank row, the guess and its score for each later guess; the same
  // guess has the same score each time.
  const std::string score = screen[21];
  EXPECT_EQ(screen[0], score) << dump(screen);
  for (size_t row = 2; row <= 20; row += 3) {
    EXPECT_EQ(screen[row - 1], "") << dump(screen);
    EXPECT_EQ(screen[row], "? 1123") << dump(screen);
    EXPECT_EQ(screen[row + 1], score) << dump(screen);
  }
  EXPECT_EQ(screen[22], "");
  EXPECT_EQ(screen[24], "") << "row 25 lies outside the window";
  EXPECT_EQ(cursor().at.row, 24);
}

TEST_F(TmuxGame, TheEndLeavesTheLastLinesTheSettingsAndTheKeyForTheShell) {
  startGame();
  waitForRow(5, "?");
  // The "e" typed right after the Enter, before the final wait, does not end
  // it; the "c" does. Both are the shell's: "echo kept" runs only when the
  // game took neither.
  type("0\re");
  waitForRow(6, "Вы сдаётесь");
  EXPECT_FALSE(cursor().visible) << "hidden during the final wait";
  std::this_thread::sleep_for(milliseconds(100));
  EXPECT_EQ(rows()[6], "") << "the game is still waiting";
  type("c");
  waitFor([](const Rows& r) { return r[6].rfind("status=0", 0) == 0; });
  type("ho kept");
  press("Enter");
  const Rows screen = waitFor([](const Rows& r) {
    for (const std::string& row : r) {
      if (row == "kept") return true;
    }
    return false;
  });
  EXPECT_EQ(screen[4], "? 0");
  EXPECT_EQ(screen[5], "Вы сдаётесь");
  EXPECT_EQ(screen[6], "status=0") << "the shell goes on below the last lines\n" << dump(screen);
  EXPECT_TRUE(cursor().visible);
  EXPECT_FALSE(slurp(dir_ + "/before").empty());
  EXPECT_EQ(slurp(dir_ + "/after"), slurp(dir_ + "/before")) << "stty -g before and after";
}

TEST_F(TmuxGame, InsertModePutsBeforeTheCursor) {
  startGame();
  waitForRow(5, "?");
  type("113");
  press("Left");
  press("IC");
  type("2");
  waitForRow(5, "? 1123");
  EXPECT_EQ(cursor().at.column, 6);
  press("Enter");
  const Rows screen = waitForRow(8, "?");
  EXPECT_TRUE(isScoreRow(screen[5])) << dump(screen);
}

TEST_F(TmuxGameAtMidnight, EscErasesTheLine) {
  startGame();
  waitForRow(5, "?");
  type("12345");
  waitForRow(5, "? 12345");
  press("Escape");
  waitForRow(5, "?");
  EXPECT_EQ(cursor().at.column, 3);
  type("7641");
  press("Enter");
  const Rows screen = waitForRow(6, "Вы угадали за 1 ход");
  EXPECT_EQ(screen[4], "? 7641") << dump(screen);
}

// A line of 85 characters wraps onto the next row; Enter with the cursor on
// its first row goes on below that row, over the line's continuation.
TEST_F(TmuxGame, AWrappedLineAndEnterFromItsFirstRow) {
  startGame();
  waitForRow(5, "?");
  type(std::string(85, '5'));
  Rows screen = waitForRow(6, std::string(7, '5'));
  EXPECT_EQ(screen[4], "? " + std::string(78, '5'));
  EXPECT_EQ(cursor().at.row, 6);
  EXPECT_EQ(cursor().at.column, 8);
  press("Home");
  waitFor([&](const Rows&) { return cursor().at.row == 5 && cursor().at.column == 3; });
  press("Enter");
  screen = waitForRow(8, "?");
  EXPECT_EQ(screen[5], "Повторите ввод") << dump(screen);
  EXPECT_EQ(screen[6], "");
}

// Every editor key with the keypad in transmit mode, as tmux sends it (the
// pane's entry has smkx). The line and the cursor are tmux's own; the bells
// are counted in the bytes the game wrote to the pane, replayed once the
// line erased after each case shows there, so that every bell of the case
// is in them. tmux sends no Ctrl-Enter, which the table leaves out anyway,
// and a pane in keypad mode gets the keypad as with NumLock off: KP1 is the
// keypad's End, so the cases of its digits are left out.
TEST_F(TmuxGame, EveryEditorKeyWithTheKeypadInTransmitMode) {
  const std::string log = dir_ + "/pane.log";
  pane_->tmux({"pipe-pane", "-O", "-t", "test:main", "cat >>" + log});
  startGame();
  waitForRow(5, "?");
  EXPECT_EQ(pane_->tmux({"display-message", "-p", "-t", "test:main", "#{keypad_cursor_flag}"}),
            "1\n")
      << "the game turned the keypad's transmit mode on";
  // The bells in the game's bytes, once they show the prompt at `row` empty.
  const auto bellsAtEmptyPrompt = [&](int row) {
    support::VtModel sent = support::replayedScreen(slurp(log));
    waitFor([&](const Rows&) {
      sent = support::replayedScreen(slurp(log));
      return support::VtModel::text(sent.row(row)) == "?" && sent.cursorColumn() == 3;
    });
    return sent.bells();
  };
  int row = 5;
  int bells = 0;
  for (const support::EditorKeyCase& c : support::editorKeyCases()) {
    if (!support::namesEveryKey(c, support::tmuxKeyName)) continue;
    SCOPED_TRACE(c.name);
    for (const support::EditorStep& step : c.steps) {
      if (const auto* text = std::get_if<std::string>(&step)) {
        type(*text);
      } else {
        press(support::tmuxKeyName(std::get<support::EditorKey>(step)));
      }
    }
    const std::string line = c.line.empty() ? "?" : "? " + c.line;
    const console::Position expected{row, 3 + c.index};
    Rows screen = waitFor([&](const Rows& rows) {
      return rows[static_cast<size_t>(row - 1)] == line && (c.scored || cursor().at == expected);
    });
    EXPECT_EQ(screen[static_cast<size_t>(row - 1)], line) << dump(screen);
    if (c.scored) {
      screen = waitForRow(row + 3, "?");
      EXPECT_TRUE(isScoreRow(screen[static_cast<size_t>(row)])) << dump(screen);
      row += 3;
    } else {
      EXPECT_EQ(cursor().at, expected);
      press("C-u");
      waitForRow(row, "?");
    }
    const int rung = bellsAtEmptyPrompt(row);
    EXPECT_EQ(rung - bells, c.bells);
    bells = rung;
  }
}

}  // namespace
