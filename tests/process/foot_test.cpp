// The game in a real foot under a headless sway, typed into with wtype.
// foot answers the keyboard protocol, so Pause and Ctrl+Pause reach the game
// as a player presses them. foot shows no text to a test: the screen is
// replayed from the bytes the game sent it, and the shell in foot writes the
// terminal's settings before and after the game and its exit status into
// files. foot's history is read from foot itself for the resizes.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "support/editor_key_cases.h"
#include "support/foot_terminal.h"
#include "support/game_texts.h"
#include "support/resized_game.h"
#include "support/tmux_pane.h"
#include "support/vt_model.h"
#include "support/x_terminal.h"

namespace {

using std::chrono::milliseconds;

const std::string kPush = "\x1b[>31u";
const std::string kPop = "\x1b[<u";

class FootUnderSway : public testing::Test {
 protected:
  void SetUp() override {
    const support::XTestVerdict verdict = support::xTestVerdict(support::FootTerminal::missing());
    if (verdict.fail) FAIL() << verdict.reason;
    if (!verdict.reason.empty()) GTEST_SKIP() << verdict.reason;
    foot_.emplace();
    if (!foot_->ready()) FAIL() << "foot did not start";
  }

  support::FootTerminal& foot() { return *foot_; }

  // Runs the game at midnight (its secret is then 7641) from a script that
  // keeps the terminal's settings before and after it and its exit status,
  // and waits for its first prompt.
  void startGame() {
    foot().write("play",
                 "stty -g >before\nTZ=UTC FAKETIME_DONT_FAKE_MONOTONIC=1 faketime -f "
                 "'2026-12-22 00:00:00' " +
                     foot().game() + "\necho $? >status\nstty -g >after\n");
    foot().typeLine("sh play");
    waitForRow(5, "?");
    // The keyboard protocol's push follows the terminal's answer.
    std::this_thread::sleep_for(milliseconds(300));
  }

  // The row as the bytes the game sent show it, once it reads `text`.
  std::string waitForRow(int row, const std::string& text) {
    const auto end = std::chrono::steady_clock::now() + milliseconds(10000);
    std::string shown;
    do {
      shown = support::VtModel::text(support::replayedScreen(foot().received()).row(row));
      if (shown == text) return shown;
      std::this_thread::sleep_for(milliseconds(50));
    } while (std::chrono::steady_clock::now() < end);
    ADD_FAILURE() << "row " << row << " shows \"" << shown << "\", not \"" << text << "\"";
    return shown;
  }

  // The game ended with `status`, the settings as before it, the protocol
  // pushed once and popped once, later.
  void expectEndedWith(const std::string& status) {
    EXPECT_EQ(foot().waitForFile("status"), status + "\n");
    EXPECT_EQ(foot().waitForFile("after"), support::fileText(foot().path("before")))
        << "stty -g before and after";
    const std::string sent = foot().received();
    EXPECT_EQ(support::occurrences(sent, kPush), 1u) << "pushed once";
    EXPECT_EQ(support::occurrences(sent, kPop), 1u) << "popped once";
    EXPECT_LT(sent.find(kPush), sent.find(kPop));
  }

  std::optional<support::FootTerminal> foot_;
};

// Pause holds the line and swallows the key that ends it; a guess is scored,
// the secret wins, and the final wait ends at the next key.
TEST_F(FootUnderSway, AGameWithPauseAndTheFinalWait) {
  startGame();
  foot().type("12");
  waitForRow(5, "? 12");
  foot().key("Pause");
  foot().type("345");
  waitForRow(5, "? 1245");
  foot().key("Return");
  waitForRow(8, "?");
  EXPECT_TRUE(support::isScoreLine(waitForRow(6, "Быки: 1       Коровы: 1")));
  foot().typeLine("7641");
  waitForRow(9, "Вы угадали за 2 хода");
  std::this_thread::sleep_for(milliseconds(300));
  EXPECT_EQ(support::fileText(foot().path("status")), "") << "the final wait ended by itself";
  foot().type("e");
  expectEndedWith("0");
}

TEST_F(FootUnderSway, CtrlPauseBreaksAndTheHoldEndsTheGame) {
  startGame();
  foot().type("12");
  waitForRow(5, "? 12");
  foot().key("Pause", "ctrl");
  waitForRow(5, "? 12*Break*");
  waitForRow(6, support::kHold);
  // The hold drops what is typed in its first moments.
  std::this_thread::sleep_for(milliseconds(500));
  foot().type("x");
  expectEndedWith("0");
}

// The window set to each size by sway, as support/resized_game.h does in
// the other terminals; foot's rows read back from its own history.
TEST_F(FootUnderSway, TallerShorterNarrowerAndBackKeepTheHistoryWhole) {
  startGame();
  support::FootTerminal& terminal = foot();
  support::playAndResize(
      {[&](const std::string& line) { terminal.typeLine(line); },
       [&](support::WindowSize size) { terminal.resize(size.columns, size.rows); },
       [&] { return terminal.history(); }},
      support::LongRows::narrowed);
  support::expectReportsAsked(terminal.received(), support::LongRows::narrowed);
}

}  // namespace
