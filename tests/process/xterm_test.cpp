// The game in a real xterm on a private X server, typed into through the X
// keyboard. xterm does not report the keys the game's watcher needs and
// ignores the keyboard protocol, so the game must run exactly as in a plain
// terminal there. xterm shows no text to a test: results come from files the
// shell writes and from xterm's log of every byte it was sent.

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "support/editor_key_cases.h"
#include "support/game_under_x.h"
#include "support/process_runner.h"
#include "support/tmux_pane.h"
#include "support/x_terminal.h"

namespace {

class XtermUnderX : public support::GameUnderX<support::TerminalKind::xterm> {};

TEST_F(XtermUnderX, AGameTypedAtTheKeyboardEndsWellAndLeavesTheTerminalAsBefore) {
  typePlay();
  ASSERT_TRUE(waitForLog("Отгадайте строку"));
  terminal().typeLine("1234");
  ASSERT_TRUE(waitForLog("Коровы: 2"));
  terminal().typeLine("7641");
  ASSERT_TRUE(waitForLog("Вы угадали за 2 хода"));
  // The "e" ends the final wait and is left for the shell, which then runs
  // "echo kept".
  terminal().type("e");
  EXPECT_EQ(terminal().waitForFile("status"), "0\n");
  terminal().typeLine("cho kept >kept");
  EXPECT_EQ(terminal().waitForFile("kept"), "kept\n");
  const std::string before = support::fileText(path("before"));
  EXPECT_FALSE(before.empty());
  EXPECT_EQ(support::fileText(path("after")), before) << "stty -g before and after";

  // The game asks for the keyboard protocol once, and since xterm only
  // answers the device attributes query, it goes no further.
  const std::string sent = log();
  EXPECT_EQ(support::occurrences(sent, "\x1b[?u\x1b[c"), 1u) << "the query, once";
  EXPECT_FALSE(std::regex_search(sent, std::regex("\x1b\\[>[0-9]*u")))
      << "the keyboard protocol was pushed to a terminal that never reported it";
  EXPECT_FALSE(std::regex_search(sent, std::regex("\x1b\\[<[0-9]*u")))
      << "the keyboard protocol was popped where it was never pushed";
}

// Every editor key while the game holds the keypad in transmit mode, pressed
// on the X keyboard: xterm's entry without the application keypad (Esc =),
// so xterm sends the arrows, Home and End in their SS3 forms (Esc O D,
// Esc O H), the Ctrl forms as Esc [ 1 ; 5 D, the keypad's keys with Num Lock
// off in the same forms (KP_Home Esc O H, KP_Delete Esc [ 3 ~, KP_Begin
// Esc O E), with it on its digits and point, and the operators and KP_Enter
// always as their characters. xterm shows no text to a test: the row is the
// one its log of the game's bytes draws.
TEST_F(XtermUnderX, EveryEditorKeyWithTheKeypadInTransmitMode) {
  typePlay();
  ASSERT_TRUE(waitForLog("Отгадайте строку"));
  EXPECT_NE(log().find("\x1b[?1h"), std::string::npos) << "smkx";
  EXPECT_EQ(log().find("\x1b="), std::string::npos) << "smkx without the application keypad";
  driveEveryEditorKey(
      [&](int row) { return support::VtModel::text(support::replayedScreen(log()).row(row)); });
}

}  // namespace
