// The terminal's scrollback in a real terminal (a tmux pane of 80 x 25): a
// game of 30 guesses, typed or read from a file, leaves every line of the
// game in the pane's history and on its screen once, in order. The game runs
// in place of the pane's shell (exec), so nothing but the game writes to the
// pane while it runs, not even the shell's job control after a stop. The
// guess 1123 repeats a digit, so it is never the secret: every one of them
// gets the same score line, and the game goes on. The end of the tmux server
// ends the game.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "support/game_texts.h"
#include "support/process_runner.h"
#include "support/tmux_pane.h"
#include "support/tools.h"

namespace {

using std::chrono::milliseconds;
using Lines = std::vector<std::string>;

using support::kBanner;
using support::kRules;
const std::string kGuess = "1123";
constexpr int kGuesses = 30;
constexpr milliseconds kLimit{5000};

class ScrollbackTmux : public testing::Test {
 protected:
  void SetUp() override {
    BC_NEED_TOOL("tmux");
    pane_.emplace();
  }

  // Replaces the pane's shell with the game, its input from `input` when
  // given, and waits for its first line.
  void startGame(const std::string& input = {}) {
    pane_->type("exec " + support::gameBinary() + (input.empty() ? "" : " <" + input));
    pane_->press("Enter");
    const auto end = std::chrono::steady_clock::now() + kLimit;
    while (history().empty() && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(milliseconds(20));
    }
    ASSERT_FALSE(history().empty()) << "the game did not start";
  }

  // Everything the pane holds, its history and then its 25 rows, from the
  // game's first line on (the shell's command line before it is left out).
  Lines history() const {
    std::stringstream text(pane_->tmux({"capture-pane", "-p", "-S", "-", "-t", "test:main"}));
    Lines out;
    for (std::string line; std::getline(text, line);) out.push_back(line);
    const auto banner = std::find(out.begin(), out.end(), kBanner);
    return Lines(banner, out.end());
  }

  // Polls the history until it holds `guesses` score lines and ends with
  // `last` and the blank row 25; gives the last history seen.
  Lines waitForGuesses(int guesses, const Lines& last) const {
    const auto end = std::chrono::steady_clock::now() + kLimit;
    Lines seen;
    do {
      seen = history();
      if (scoreLines(seen) >= guesses && endsWith(seen, last)) return seen;
      std::this_thread::sleep_for(milliseconds(50));
    } while (std::chrono::steady_clock::now() < end);
    ADD_FAILURE() << "no " << guesses << " guesses:\n" << numbered(seen);
    return seen;
  }

  static int scoreLines(const Lines& lines) {
    int n = 0;
    for (const std::string& line : lines) n += line.rfind("Быки:", 0) == 0 ? 1 : 0;
    return n;
  }

  static bool endsWith(const Lines& lines, Lines last) {
    last.push_back("");  // row 25, below the window
    return lines.size() >= last.size() && std::equal(last.rbegin(), last.rend(), lines.rbegin());
  }

  // The whole game as it should read: the opening, each guess with its score
  // and a blank row, then `last`, then row 25.
  static Lines wholeGame(const std::string& score, const Lines& last, int guesses = kGuesses) {
    Lines out = {kBanner, "", kRules, ""};
    for (int i = 0; i < guesses; ++i) out.insert(out.end(), {"? " + kGuess, score, ""});
    out.insert(out.end(), last.begin(), last.end());
    out.push_back("");
    return out;
  }

  // The first score line of the history (the secret is unknown, so is the
  // score; every guess gets the same).
  static std::string firstScore(const Lines& lines) {
    for (const std::string& line : lines) {
      if (line.rfind("Быки:", 0) == 0) return line;
    }
    return "no score line";
  }

  // The history is the whole game, once and in order, and the pane's rows
  // are its last 25 lines.
  void expectWholeGame(const Lines& seen, const Lines& last, int guesses = kGuesses) const {
    const Lines expected = wholeGame(firstScore(seen), last, guesses);
    EXPECT_EQ(seen, expected) << numbered(seen);
    const support::PaneRows rows = pane_->rows();
    const Lines tail(expected.end() - 25, expected.end());
    EXPECT_EQ(Lines(rows.begin(), rows.end()), tail) << support::TmuxPane::dump(rows);
  }

  static std::string numbered(const Lines& lines) {
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) out += std::to_string(i + 1) + "|" + lines[i] + "\n";
    return out;
  }

  std::optional<support::TmuxPane> pane_;
};

std::string guesses(int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += kGuess + "\r";
  return out;
}

TEST_F(ScrollbackTmux, TypedGuessesAreAllInTheHistoryOnceAndTheScreenIsTheModel) {
  startGame();
  for (int typed = 10; typed <= kGuesses; typed += 10) {
    pane_->type(guesses(10));
    waitForGuesses(typed, {"?"});
  }
  expectWholeGame(history(), {"?"});
}

TEST_F(ScrollbackTmux, GuessesReadFromAFileReachTheHistoryInOrder) {
  const std::string input = pane_->dir() + "/guesses";
  std::ofstream(input) << guesses(kGuesses) << "0\r";
  startGame(input);
  const Lines last = {"? 0", "Вы сдаётесь", ""};
  expectWholeGame(waitForGuesses(kGuesses, last), last);
}

TEST_F(ScrollbackTmux, AStopAndAContinueDoubleNothing) {
  startGame();
  pane_->type(guesses(10));
  waitForGuesses(10, {"?"});
  // The game took the shell's place, so it is the pane's process itself.
  const std::optional<pid_t> found = support::processInTree(pane_->shellPid(), "bulls-and-cows");
  ASSERT_TRUE(found.has_value() && *found > 1) << "the game is not running";
  const pid_t game = *found;
  // A stop from outside, then the continue: tmux itself continues a pane's
  // process that stops, and SIGCONT again does no harm. The game, in place
  // of the shell, is an orphaned process group, which SIGTSTP would not stop.
  ASSERT_EQ(::kill(game, SIGSTOP), 0);
  std::this_thread::sleep_for(milliseconds(100));
  ASSERT_EQ(::kill(game, SIGCONT), 0);
  std::this_thread::sleep_for(milliseconds(200));  // the repaint
  pane_->type(guesses(kGuesses - 10));
  expectWholeGame(waitForGuesses(kGuesses, {"?"}), {"?"});
}

// The pane's height changed and back while the game waits at its prompt:
// tmux pushes rows into its history and pulls them back, and the game's
// repaints follow, so the history still holds the game once; while the pane
// is smaller, the prompt and the cursor stay on it.
TEST_F(ScrollbackTmux, AChangeOfHeightAndBackKeepsTheHistoryWhole) {
  constexpr int kTyped = 12;
  for (const int rows : {22, 30, 2}) {
    SCOPED_TRACE(rows);
    pane_.emplace();
    startGame();
    pane_->type(guesses(kTyped));
    waitForGuesses(kTyped, {"?"});
    pane_->tmux({"resize-window", "-t", "test:main", "-y", std::to_string(rows)});
    std::this_thread::sleep_for(milliseconds(300));  // the repaint
    std::stringstream shown(pane_->tmux({"capture-pane", "-p", "-t", "test:main"}));
    Lines screen;
    for (std::string line; std::getline(shown, line);) screen.push_back(line);
    while (!screen.empty() && screen.back().empty()) screen.pop_back();
    ASSERT_FALSE(screen.empty());
    EXPECT_EQ(screen.back(), "?") << numbered(screen);
    const support::PaneCursor cursor = pane_->cursor();
    EXPECT_TRUE(cursor.visible);
    EXPECT_EQ(cursor.at.row, static_cast<int>(screen.size())) << "the cursor on the prompt's row";
    pane_->tmux({"resize-window", "-t", "test:main", "-y", "25"});
    std::this_thread::sleep_for(milliseconds(300));
    expectWholeGame(history(), {"?"}, kTyped);
  }
}

}  // namespace
