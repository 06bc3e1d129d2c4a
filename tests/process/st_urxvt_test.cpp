// The game in a real st and a real rxvt-unicode on a private X server, typed
// into through the X keyboard. Without keypad-transmit mode st sends forms
// of Delete and Insert that no entry names; rxvt-unicode draws cursor shapes
// though its entry has none. Here Home, Delete, Insert and the keypad's
// digits edit the guesses as a player types them, and the insert mode's
// block cursor is asked of the terminal. Neither terminal shows its text to
// a test: results come from the bytes the game sent it.

#include <gtest/gtest.h>

#include <string>

#include "support/game_under_x.h"
#include "support/process_runner.h"
#include "support/tmux_pane.h"
#include "support/x_terminal.h"

namespace {

const std::string kBlockCursor = "\x1b[2 q";

template <support::TerminalKind kKind>
class EditorKeysUnderX : public support::GameUnderX<kKind> {
 protected:
  using support::GameUnderX<kKind>::log;
  using support::GameUnderX<kKind>::waitForLog;

  // The secret is 7641. "12345" with its first digit deleted is 2345, one
  // bull; "234" with 1 inserted before it is 1234, two cows; 7641 typed on the
  // keypad wins in 3 guesses. The "e" ends the final wait.
  void playWithEditorKeys() {
    this->typePlay();
    ASSERT_TRUE(waitForLog("Отгадайте строку"));
    support::XTerminal& t = this->terminal();
    t.type("12345");
    t.key({"Home", "Delete", "Return"});
    ASSERT_TRUE(waitForLog("Быки: 1")) << "Home and Delete";
    EXPECT_EQ(log().find(kBlockCursor), std::string::npos) << "a block cursor in overwrite mode";
    t.type("234");
    t.key({"Home", "Insert"});
    EXPECT_TRUE(waitForLog(kBlockCursor)) << "the insert mode's block cursor";
    t.type("1");
    t.key({"Return"});
    ASSERT_TRUE(waitForLog("Коровы: 2")) << "Home and Insert";
    t.key({"KP_7", "KP_6", "KP_4", "KP_1", "KP_Enter"});
    ASSERT_TRUE(waitForLog("Вы угадали за 3 хода")) << "the keypad's digits and Enter";
    t.type("e");
    EXPECT_EQ(t.waitForFile("status"), "0\n");
    const std::string before = support::fileText(this->path("before"));
    EXPECT_FALSE(before.empty());
    EXPECT_EQ(t.waitForFile("after"), before) << "stty -g before and after";
  }
};

class StUnderX : public EditorKeysUnderX<support::TerminalKind::st> {};
class UrxvtUnderX : public EditorKeysUnderX<support::TerminalKind::urxvt> {};

TEST_F(StUnderX, HomeDeleteInsertAndTheKeypadEditTheGuesses) {
  playWithEditorKeys();
}

TEST_F(UrxvtUnderX, HomeDeleteInsertAndTheKeypadEditTheGuesses) {
  playWithEditorKeys();
}

}  // namespace
