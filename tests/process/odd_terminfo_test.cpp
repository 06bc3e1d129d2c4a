// The game on terminals whose entries carry strings that take a parameter
// as a string, or three seconds of padding: it starts and plays without a
// crash and without sleeping on the padding, or, where the entry cannot
// move the cursor at all, refuses to start and leaves the terminal alone.
// An entry that can blank no row's end and scroll nothing still shows the
// game's screen exactly, in a tmux pane.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/game_texts.h"
#include "support/odd_terminfo.h"
#include "support/process_runner.h"
#include "support/scripted_terminal.h"
#include "support/tmux_pane.h"
#include "support/tools.h"

namespace {

using support::Answers;
using support::OddTerminfo;
using support::ScriptedTerminal;
using Ms = ScriptedTerminal::Ms;

const std::string kRules = "0, 1, 2, 3, 4, 5, 6, 7, 8, 9";

// Far less than the first frame would take if each cursor move slept its
// three seconds, far more than a game needs.
constexpr Ms kGenerous{2500};

TEST(OddTerminfoGame, PlaysWithoutCrashOrSleep) {
  BC_NEED_TOOL("tic");
  const OddTerminfo entries;
  const support::TerminfoFolder folder(entries.path());
  for (const char* term :
       {OddTerminfo::kStringShape, OddTerminfo::kStringColours, OddTerminfo::kPadded}) {
    SCOPED_TRACE(term);
    ScriptedTerminal t(Answers::xterm);
    t.start(term);
    ASSERT_TRUE(t.runUntil([&] { return t.output().find(kRules) != std::string::npos; }, kGenerous))
        << "the first frame";
    t.type("1234\r");
    ASSERT_TRUE(
        t.runUntil([&] { return t.output().find("Быки:") != std::string::npos; }, kGenerous));
    t.type("0\r");
    ASSERT_TRUE(
        t.runUntil([&] { return t.output().find("Вы сдаётесь") != std::string::npos; }, kGenerous));
    t.runFor(Ms(100));
    t.type("q");
    EXPECT_EQ(t.waitForExit(kGenerous), 0);
    EXPECT_EQ(t.output().find("$<"), std::string::npos) << "padding sent as it is";
  }
}

TEST(OddTerminfoGame, AMoveThatTakesStringsIsNoMove) {
  BC_NEED_TOOL("tic");
  const OddTerminfo entries;
  const support::TerminfoFolder folder(entries.path());
  ScriptedTerminal t(Answers::xterm);
  t.start(OddTerminfo::kStringMove);
  EXPECT_EQ(t.waitForExit(kGenerous), 1);
  // The refusal goes to standard error; the terminal is left as it was.
  t.runFor(Ms(50));
  EXPECT_EQ(t.output(), "");
}

// Twelve guesses of 1123 (a repeated digit, never the secret, so every one
// gets the same score) scroll the banner and the rules away; without ind the
// game writes every row again, and without el each shorter row must be
// blanked to its end over what the longer one left there.
TEST(OddTerminfoGame, RowsWithoutElOrIndAreBlankedToTheirEnd) {
  BC_NEED_TOOL("tic");
  BC_NEED_TOOL("tmux");
  const OddTerminfo entries;
  support::TmuxPane pane;
  pane.type("TERMINFO='" + entries.path() + "' TERM=" + OddTerminfo::kNoErase + " exec " +
            support::gameBinary());
  pane.press("Enter");
  pane.waitForRow(3, support::kRules);
  constexpr int kGuesses = 12;
  for (int i = 0; i < kGuesses; ++i) pane.type("1123\r");
  std::string score;
  const support::PaneRows shown = pane.waitFor([&](const support::PaneRows& rows) {
    int scores = 0;
    for (const std::string& row : rows) {
      if (row.rfind("Быки:", 0) == 0) {
        score = row;
        ++scores;
      }
    }
    return scores == 8 && rows[23] == "?";
  });
  std::vector<std::string> game = {support::kBanner, "", support::kRules, ""};
  for (int i = 0; i < kGuesses; ++i) game.insert(game.end(), {"? 1123", score, ""});
  game.push_back("?");
  std::vector<std::string> expected(game.end() - 24, game.end());
  expected.push_back("");  // row 25, below the window
  EXPECT_EQ(std::vector<std::string>(shown.begin(), shown.end()), expected)
      << support::TmuxPane::dump(shown);
}

}  // namespace
