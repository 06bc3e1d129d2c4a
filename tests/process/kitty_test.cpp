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
#include "support/editor_key_cases.h"
#include "support/game_texts.h"
#include "support/game_under_x.h"
#include "support/process_runner.h"
#include "support/tmux_pane.h"
#include "support/x_terminal.h"

namespace {

using Rows = std::vector<std::string>;

using support::kHold;
// The keyboard protocol's push of every report the game wants, and its pop.
const std::string kPush = "\x1b[>31u";
const std::string kPop = "\x1b[<u";

bool hasRow(const Rows& rows, const std::string& text) {
  return std::find(rows.begin(), rows.end(), text) != rows.end();
}

class KittyUnderX : public support::GameUnderX<support::TerminalKind::kitty> {
 protected:
  // Runs the game and waits for its first prompt.
  void startGame(const std::vector<std::string>& environment = {}) {
    typePlay(environment);
    terminal().waitForRow(5, "?");
  }

  void expectEndedWith(const std::string& status) {
    EXPECT_EQ(terminal().waitForFile("status"), status + "\n");
    const std::string before = support::fileText(path("before"));
    EXPECT_FALSE(before.empty());
    EXPECT_EQ(terminal().waitForFile("after"), before) << "stty -g before and after";
  }

  // The game pushed the keyboard protocol once, and popped it once, later.
  void expectPushedAndPoppedOnce() {
    const std::string sent = terminal().received();
    EXPECT_EQ(support::occurrences(sent, kPush), 1u) << "pushed once";
    EXPECT_EQ(support::occurrences(sent, kPop), 1u) << "popped once";
    EXPECT_LT(sent.find(kPush), sent.find(kPop));
  }
};

// The pause holds the line: Shift and Ctrl alone pass through it, the "3"
// ends it and is swallowed, and the "4" is typed. Ctrl+Num Lock pauses the
// same way (kitty reports it only under the keyboard protocol), and leaves
// Num Lock on, whose bit in the keys that follow must not matter.
TEST_F(KittyUnderX, PauseHoldsTheLineUntilAKeyThatIsSwallowedAndShiftDoesNotEndIt) {
  startGame();
  terminal().type("12");
  terminal().waitForRow(5, "? 12");
  terminal().key({"Pause", "Shift_L", "Control_L", "3", "4"});
  terminal().waitForRow(5, "? 124");
  terminal().keyWith("Control_L", "Num_Lock");
  terminal().key({"Shift_L", "5", "6"});
  terminal().waitForRow(5, "? 1246");
  terminal().key({"Return"});
  terminal().waitForRow(6, "Быки: 1       Коровы: 2");
}

TEST_F(KittyUnderX, CtrlPrintScreenCopiesTheLinesToTheSpoolerUntilPressedAgain) {
  const support::XTestVerdict verdict = support::xTestVerdict(support::CupsServer::missing());
  if (verdict.fail) FAIL() << verdict.reason;
  if (!verdict.reason.empty()) GTEST_SKIP() << verdict.reason;
  support::CupsServer cups;
  ASSERT_TRUE(cups.ready());
  startGame(cups.clientEnvironment());
  terminal().keyWith("ctrl", "Print");
  terminal().typeLine("1234");
  terminal().waitForRow(8, "?");
  // The second press ends the copy, and with it the job.
  terminal().keyWith("ctrl", "Print");
  terminal().typeLine("5678");
  terminal().waitForRow(11, "?");
  EXPECT_EQ(cups.printed(1), "1234\r\nБыки: 0       Коровы: 2 \r\n\r\n? ");
  // The key also reaches the editor, which has no use for it and beeps.
  EXPECT_EQ(support::occurrences(terminal().received(), "\a"), 2u) << "a beep for each press";
}

TEST_F(KittyUnderX, CtrlPauseBreaksAndTheHoldEndsTheGame) {
  startGame();
  terminal().type("12");
  terminal().waitForRow(5, "? 12");
  terminal().keyWith("ctrl", "Pause");
  const Rows held = terminal().waitForRow(6, kHold);
  EXPECT_EQ(held[4], "? 12*Break*") << support::XTerminal::dump(held);
  // The hold drops what is typed in its first moments; the screen does not
  // tell when they are over.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  terminal().type("x");
  expectEndedWith("0");
  expectPushedAndPoppedOnce();
}

TEST_F(KittyUnderX, RussianLettersOnARussianLayoutTypeWhatTheyShow) {
  startGame();
  terminal().setLayout("ru");
  terminal().key({"Cyrillic_a", "Cyrillic_be", "Cyrillic_ya", "Cyrillic_IO", "shift+Cyrillic_zhe",
                  "Caps_Lock", "Cyrillic_ve", "Caps_Lock"});
  terminal().waitForRow(5, "? абяЁЖВ");
}

// The game hands the keyboard back in plain mode: the key that ends its
// final wait reaches the shell as the letter it is, and so do the keys
// typed at the shell afterwards (cat -v would show an escape code as ^[[).
TEST_F(KittyUnderX, TheShellGetsPlainKeysAfterTheGame) {
  startGame();
  terminal().typeLine("7641");
  terminal().waitForRow(6, "Вы угадали за 1 ход");
  terminal().type("e");
  expectEndedWith("0");
  terminal().typeLine("cho kept");
  terminal().waitFor([](const Rows& rows) { return hasRow(rows, "kept"); });
  terminal().typeLine("cat -v");
  terminal().key({"a", "Escape", "shift+b", "Return"});
  terminal().keyWith("Control_L", "d");
  const Rows screen = terminal().waitFor([](const Rows& rows) {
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
  terminal().typeLine("sh game");
  terminal().waitForRow(5, "?");
  terminal().type("12");
  terminal().waitForRow(5, "? 12");
  const std::optional<pid_t> game =
      support::processInTree(terminal().terminalPid(), "bulls-and-cows");
  ASSERT_TRUE(game.has_value() && *game > 1) << "the game is not running";
  ::kill(*game, SIGTSTP);
  terminal().waitFor([](const Rows& rows) {
    return std::any_of(rows.begin(), rows.end(), [](const std::string& row) {
      return row.find("Stopped") != std::string::npos;
    });
  });
  terminal().typeLine("stty -g >stopped; fg");
  EXPECT_EQ(terminal().waitForFile("stopped"), support::fileText(path("before")));
  // The continue repaints the game's screen over the shell's lines.
  terminal().waitFor([](const Rows& rows) {
    return rows[4] == "? 12" && std::all_of(rows.begin() + 5, rows.end(),
                                            [](const std::string& row) { return row.empty(); });
  });
  terminal().key({"BackSpace", "BackSpace"});
  terminal().typeLine("0");
  terminal().waitForRow(6, "Вы сдаётесь");
  // The "e" that ends the game begins the shell's command.
  terminal().type("e");
  terminal().typeLine("cho $? >status");
  EXPECT_EQ(terminal().waitForFile("status"), "0\n");
  const std::string sent = terminal().received();
  EXPECT_EQ(support::occurrences(sent, kPush), 2u) << "pushed at the start and at the continue";
  EXPECT_EQ(support::occurrences(sent, kPop), 2u) << "popped at the stop and at the end";
}

// Every editor key while the game holds the keypad in transmit mode, pressed
// on the X keyboard. Under the keyboard protocol kitty reports each key as
// an escape code of its own (the arrows Esc [ D, F1 Esc [ P, the keypad's
// keys by their own codes: KP_Enter Esc [ 57414 u, KP_Decimal with Num Lock
// Esc [ 57409 ; 129 ; 46 u, KP_Add Esc [ 57413 ; 129 ; 43 u), and its
// releases too, which change nothing.
TEST_F(KittyUnderX, EveryEditorKeyWithTheKeypadInTransmitMode) {
  startGame();
  EXPECT_NE(terminal().received().find("\x1b[?1h"), std::string::npos) << "smkx";
  driveEveryEditorKey([&](int row) { return terminal().rows()[static_cast<size_t>(row - 1)]; });
}

}  // namespace
