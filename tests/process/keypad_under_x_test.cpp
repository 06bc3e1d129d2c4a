// The keypad in real terminals, in both NumLock states, while the game holds
// it in transmit mode: with NumLock off the keys printed under the digits
// edit the line, with it on the digits are typed. The keys are pressed by
// their X keycodes, since xdotool's keysym form switches NumLock by itself
// to reach a keysym; NumLock is switched by its own keycode. A fresh X
// server starts with NumLock off, and the first guess shows that it was.
//
// What the terminals send for the keypad, measured with the entry's smkx
// (xterm's without Esc =), NumLock off:
//   rxvt-unicode  KP7 Esc O w, KP8 Esc O x, KP9 Esc O y, KP4 Esc O t,
//                 KP5 Esc O u, KP6 Esc O v, KP1 Esc O q, KP2 Esc O r,
//                 KP3 Esc O s, KP0 Esc O p, KP. Esc O n, Enter Esc O M,
//                 - + / * Esc O m, Esc O k, Esc O o, Esc O j
//   mlterm        as rxvt-unicode, but Enter is CR
//   st            KP7 Esc [ 1 ~, KP8 Esc O x, KP9 Esc [ 5 ~, KP4 Esc O t,
//                 KP5 Esc [ E, KP6 Esc O v, KP1 Esc [ 4 ~, KP2 Esc O r,
//                 KP3 Esc [ 6 ~, KP0 Esc [ 2 ~, KP. Esc [ 3 ~; Enter and the
//                 operators as characters
//   xterm         KP7 Esc O H, KP8 Esc O A, KP9 Esc [ 5 ~, KP4 Esc O D,
//                 KP5 Esc O E, KP6 Esc O C, KP1 Esc O F, KP2 Esc O B,
//                 KP3 Esc [ 6 ~, KP0 Esc [ 2 ~, KP. Esc [ 3 ~; Enter and the
//                 operators as characters
//   pterm         as xterm, but KP7 Esc [ 1 ~, KP5 Esc O G, KP1 Esc [ 4 ~
//                 (HACKING.md has its codes after Esc = too)
// and with NumLock on all five send the digits, the point, CR and the
// operators as characters. Alt with Left and Home: rxvt-unicode Esc before
// the key's sequence (Esc Esc [ D, Esc Esc [ 7 ~), xterm and mlterm
// Esc [ 1 ; 3 D and Esc [ 1 ; 3 H, st Esc [ 1 ; 3 D and Home's own Esc [ 1 ~,
// pterm Esc Esc O D and Home's own Esc [ 1 ~.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/game_under_x.h"
#include "support/process_runner.h"
#include "support/vt_model.h"
#include "support/x_terminal.h"

namespace {

// The keypad's X keycodes, by the label under each digit.
const std::string kHome = "79";      // 7
const std::string kUp = "80";        // 8
const std::string kPageUp = "81";    // 9
const std::string kLeft = "83";      // 4
const std::string kCentre = "84";    // 5
const std::string kRight = "85";     // 6
const std::string kEnd = "87";       // 1
const std::string kDown = "88";      // 2
const std::string kPageDown = "89";  // 3
const std::string kInsert = "90";    // 0
const std::string kDelete = "91";    // the point
const std::string kEnter = "104";
const std::string kNumLock = "77";

template <support::TerminalKind kKind>
class KeypadUnderX : public support::GameUnderX<kKind> {
 protected:
  using support::GameUnderX<kKind>::log;
  using support::GameUnderX<kKind>::waitForLog;

  // The row as the game's bytes draw it.
  std::string shownRow(int row) const {
    return support::VtModel::text(support::replayedScreen(log()).row(row));
  }

  int bells() const { return static_cast<int>(support::occurrences(log(), "\a")); }

  // The secret is 7641. With NumLock off: 2354, then 1 put before it in
  // insert mode and the 5 deleted, is 1234 (two cows), and the keys without
  // a meaning beep once each. Then Alt with Left and Home act as the keys:
  // 923455 less its last but one and its first digit is 2345 (one bull).
  // With NumLock on 7641 typed on the keypad wins in 3 guesses.
  void playOnTheKeypad() {
    this->typePlay();
    ASSERT_TRUE(waitForLog("Отгадайте строку"));
    support::XTerminal& t = this->terminal();
    t.type("2354");
    t.key({kHome, kInsert});
    t.type("1");
    t.key({kEnd, kLeft, kLeft, kDelete, kRight});
    const int before = bells();
    t.key({kUp, kDown, kPageUp, kPageDown, kCentre, kEnter});
    ASSERT_TRUE(waitForLog("Коровы: 2")) << "the keypad's editing keys with NumLock off";
    EXPECT_EQ(shownRow(5), "? 1234");
    EXPECT_EQ(bells() - before, 5) << "Up, Down, PgUp, PgDn and the centre key";

    t.type("923455");
    t.keyWith("alt", "Left");
    t.key({"Delete"});
    t.keyWith("alt", "Home");
    t.key({"Delete", "Return"});
    ASSERT_TRUE(waitForLog("Быки: 1")) << "Alt with Left and Home";
    EXPECT_EQ(shownRow(8), "? 2345");

    t.key({kNumLock, "79", "85", "83", "87", kEnter});
    ASSERT_TRUE(waitForLog("Вы угадали за 3 хода")) << "the keypad's digits with NumLock on";
    EXPECT_EQ(shownRow(11), "? 7641");
    t.type("e");
    EXPECT_EQ(t.waitForFile("status"), "0\n");
  }
};

class XtermKeypadUnderX : public KeypadUnderX<support::TerminalKind::xterm> {};
class StKeypadUnderX : public KeypadUnderX<support::TerminalKind::st> {};
class UrxvtKeypadUnderX : public KeypadUnderX<support::TerminalKind::urxvt> {};
class MltermKeypadUnderX : public KeypadUnderX<support::TerminalKind::mlterm> {};
class PtermKeypadUnderX : public KeypadUnderX<support::TerminalKind::pterm> {};

TEST_F(XtermKeypadUnderX, TheKeypadEditsWithNumLockOffAndTypesDigitsWithItOn) {
  playOnTheKeypad();
}

TEST_F(StKeypadUnderX, TheKeypadEditsWithNumLockOffAndTypesDigitsWithItOn) {
  playOnTheKeypad();
}

TEST_F(UrxvtKeypadUnderX, TheKeypadEditsWithNumLockOffAndTypesDigitsWithItOn) {
  playOnTheKeypad();
}

TEST_F(MltermKeypadUnderX, TheKeypadEditsWithNumLockOffAndTypesDigitsWithItOn) {
  playOnTheKeypad();
}

// pterm goes by the xterm entry, whose keypad mode is sent without Esc =.
TEST_F(PtermKeypadUnderX, TheKeypadEditsWithNumLockOffAndTypesDigitsWithItOn) {
  playOnTheKeypad();
  EXPECT_EQ(log().find("\x1b="), std::string::npos) << "no application keypad";
}

}  // namespace
