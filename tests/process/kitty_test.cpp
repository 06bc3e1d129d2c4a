// The game in a real kitty on a private X server, typed into through the X
// keyboard and read back with kitty's remote control. kitty reports the keys
// a plain terminal never sends (Pause, Print Screen, the modifiers alone)
// under its keyboard protocol, so here the pause, the printer copy and the
// break of the key watcher are reached as a player reaches them, and the
// shell must get plain keys again after the game.

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/cups_server.h"
#include "support/process_runner.h"
#include "support/tmux_pane.h"
#include "support/x_terminal.h"

namespace {

using Rows = std::vector<std::string>;

const std::string kHold = "Hit any key to return to system";
// The keyboard protocol's push of every report the game wants, and its pop.
const std::string kPush = "\x1b[>31u";
const std::string kPop = "\x1b[<u";

bool hasRow(const Rows& rows, const std::string& text) {
  return std::find(rows.begin(), rows.end(), text) != rows.end();
}

class KittyUnderX : public testing::Test {
 protected:
  void SetUp() override {
    const support::XTestVerdict verdict =
        support::xTestVerdict(support::XTerminal::missing(support::TerminalKind::kitty));
    if (verdict.fail) FAIL() << verdict.reason;
    if (!verdict.reason.empty()) GTEST_SKIP() << verdict.reason;
    kitty_.emplace(support::TerminalKind::kitty);
    if (!kitty_->ready()) FAIL() << "kitty did not start";
  }

  std::string path(const std::string& name) const { return kitty_->path(name); }

  // Runs the game from the shell at midnight (its secret is then 7641),
  // with the terminal's settings recorded before and after it and its exit
  // status, and waits for its first prompt.
  void startGame(const std::vector<std::string>& environment = {}) {
    std::ofstream play(path("play"));
    play << "stty -g >before\n";
    for (const std::string& entry : environment) play << "export '" << entry << "'\n";
    play << "TZ=UTC FAKETIME_DONT_FAKE_MONOTONIC=1 faketime -f '2026-12-22 00:00:00' "
         << support::gameBinary() << "\necho $? >status\nstty -g >after\n";
    play.close();
    kitty_->typeLine("sh play");
    kitty_->waitForRow(5, "?");
  }

  void expectEndedWith(const std::string& status) {
    EXPECT_EQ(kitty_->waitForFile("status"), status + "\n");
    const std::string before = support::fileText(path("before"));
    EXPECT_FALSE(before.empty());
    EXPECT_EQ(kitty_->waitForFile("after"), before) << "stty -g before and after";
  }

  // The game pushed the keyboard protocol once, and popped it once, later.
  void expectPushedAndPoppedOnce() {
    const std::string sent = kitty_->received();
    EXPECT_EQ(support::occurrences(sent, kPush), 1u) << "pushed once";
    EXPECT_EQ(support::occurrences(sent, kPop), 1u) << "popped once";
    EXPECT_LT(sent.find(kPush), sent.find(kPop));
  }

  std::optional<support::XTerminal> kitty_;
};

// The pause holds the line: Shift and Ctrl alone pass through it, the "3"
// ends it and is swallowed, and the "4" is typed. Ctrl+Num Lock pauses the
// same way (kitty reports it only under the keyboard protocol), and leaves
// Num Lock on, whose bit in the keys that follow must not matter.
TEST_F(KittyUnderX, PauseHoldsTheLineUntilAKeyThatIsSwallowedAndShiftDoesNotEndIt) {
  startGame();
  kitty_->type("12");
  kitty_->waitForRow(5, "? 12");
  kitty_->key({"Pause", "Shift_L", "Control_L", "3", "4"});
  kitty_->waitForRow(5, "? 124");
  kitty_->keyWith("Control_L", "Num_Lock");
  kitty_->key({"Shift_L", "5", "6"});
  kitty_->waitForRow(5, "? 1246");
  kitty_->key({"Return"});
  kitty_->waitForRow(6, "Быки: 1       Коровы: 2");
}

TEST_F(KittyUnderX, CtrlPrintScreenCopiesTheLinesToTheSpoolerUntilPressedAgain) {
  const support::XTestVerdict verdict = support::xTestVerdict(support::CupsServer::missing());
  if (verdict.fail) FAIL() << verdict.reason;
  if (!verdict.reason.empty()) GTEST_SKIP() << verdict.reason;
  support::CupsServer cups;
  ASSERT_TRUE(cups.ready());
  startGame(cups.clientEnvironment());
  kitty_->keyWith("ctrl", "Print");
  kitty_->typeLine("1234");
  kitty_->waitForRow(8, "?");
  // The second press ends the copy, and with it the job.
  kitty_->keyWith("ctrl", "Print");
  kitty_->typeLine("5678");
  kitty_->waitForRow(11, "?");
  EXPECT_EQ(cups.printed(1), "1234\r\nБыки: 0       Коровы: 2 \r\n\r\n? ");
  // The key also reaches the editor, which has no use for it and beeps.
  EXPECT_EQ(support::occurrences(kitty_->received(), "\a"), 2u) << "a beep for each press";
}

TEST_F(KittyUnderX, CtrlPauseBreaksAndTheHoldEndsTheGame) {
  startGame();
  kitty_->type("12");
  kitty_->waitForRow(5, "? 12");
  kitty_->keyWith("ctrl", "Pause");
  const Rows held = kitty_->waitForRow(6, kHold);
  EXPECT_EQ(held[4], "? 12*Break*") << support::XTerminal::dump(held);
  // The hold drops what is typed in its first moments; the screen does not
  // tell when they are over.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  kitty_->type("x");
  expectEndedWith("0");
  expectPushedAndPoppedOnce();
}

TEST_F(KittyUnderX, RussianLettersOnARussianLayoutTypeWhatTheyShow) {
  startGame();
  kitty_->setLayout("ru");
  kitty_->key({"Cyrillic_a", "Cyrillic_be", "Cyrillic_ya", "Cyrillic_IO", "shift+Cyrillic_zhe",
               "Caps_Lock", "Cyrillic_ve", "Caps_Lock"});
  kitty_->waitForRow(5, "? абяЁЖВ");
}

// The game hands the keyboard back in plain mode: the key that ends its
// final wait reaches the shell as the letter it is, and so do the keys
// typed at the shell afterwards (cat -v would show an escape code as ^[[).
TEST_F(KittyUnderX, TheShellGetsPlainKeysAfterTheGame) {
  startGame();
  kitty_->typeLine("7641");
  kitty_->waitForRow(6, "Вы угадали за 1 ход");
  kitty_->type("e");
  expectEndedWith("0");
  kitty_->typeLine("cho kept");
  kitty_->waitFor([](const Rows& rows) { return hasRow(rows, "kept"); });
  kitty_->typeLine("cat -v");
  kitty_->key({"a", "Escape", "shift+b", "Return"});
  kitty_->keyWith("Control_L", "d");
  const Rows screen = kitty_->waitFor([](const Rows& rows) {
    return std::count(rows.begin(), rows.end(), "a^[B") == 2 && rows.back() == "" &&
           hasRow(rows, "$");
  });
  for (const std::string& row : screen) EXPECT_EQ(row.find("^[["), std::string::npos) << row;
  expectPushedAndPoppedOnce();
}

// A stop from outside hands the keyboard back in plain mode, so "fg" can be
// typed at the shell, and the continue pushes the protocol again. The game
// is the shell's own job here (exec, and no faketime between), so that the
// shell sees it stop; it ends with the give-up.
TEST_F(KittyUnderX, AStopGivesTheShellPlainKeysAndTheContinuePushesAgain) {
  std::ofstream(path("game")) << "stty -g >before\nexec " << support::gameBinary() << "\n";
  kitty_->typeLine("sh game");
  kitty_->waitForRow(5, "?");
  kitty_->type("12");
  kitty_->waitForRow(5, "? 12");
  const std::optional<pid_t> game = support::processInTree(kitty_->terminalPid(), "bulls-and-cows");
  ASSERT_TRUE(game.has_value() && *game > 1) << "the game is not running";
  ::kill(*game, SIGTSTP);
  kitty_->waitFor([](const Rows& rows) {
    return std::any_of(rows.begin(), rows.end(), [](const std::string& row) {
      return row.find("Stopped") != std::string::npos;
    });
  });
  kitty_->typeLine("stty -g >stopped; fg");
  EXPECT_EQ(kitty_->waitForFile("stopped"), support::fileText(path("before")));
  // The continue repaints the game's screen over the shell's lines.
  kitty_->waitFor([](const Rows& rows) {
    return rows[4] == "? 12" && std::all_of(rows.begin() + 5, rows.end(),
                                            [](const std::string& row) { return row.empty(); });
  });
  kitty_->key({"BackSpace", "BackSpace"});
  kitty_->typeLine("0");
  kitty_->waitForRow(6, "Вы сдаётесь");
  // The "e" that ends the game begins the shell's command.
  kitty_->type("e");
  kitty_->typeLine("cho $? >status");
  EXPECT_EQ(kitty_->waitForFile("status"), "0\n");
  const std::string sent = kitty_->received();
  EXPECT_EQ(support::occurrences(sent, kPush), 2u) << "pushed at the start and at the continue";
  EXPECT_EQ(support::occurrences(sent, kPop), 2u) << "popped at the stop and at the end";
}

}  // namespace
