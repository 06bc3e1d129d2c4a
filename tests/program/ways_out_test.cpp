// The ways out of a whole run over the in-memory machine with a screen and a
// scripted keyboard: the break and the fatal report on the screen with the
// hold for a key, the same with a redirected stream and no hold, and the
// closing wait.

#include "program/ways_out.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_devices.h"
#include "support/game_texts.h"
#include "support/screen_text.h"
#include "values/cp866.h"

namespace {

using console::Key;
using console::KeyEvent;
using namespace values::literals;

KeyEvent typed(char c) {
  return console::characterKey(static_cast<console::Byte>(c));
}
std::vector<KeyEvent> typed(const std::string& text) {
  std::vector<KeyEvent> keys;
  for (char c : text) keys.push_back(typed(c));
  return keys;
}
std::vector<KeyEvent> operator+(std::vector<KeyEvent> a, const std::vector<KeyEvent>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const KeyEvent kCtrlC = typed('\x03');
using support::kHold;

// What a run starts with: the keys pressed one at a time whenever the
// program reads one, and which streams are redirected.
struct Setup {
  std::vector<KeyEvent> keys = {};
  bool outputIsStream = false;
  std::string input = {};  // redirected standard input, when not empty
  bool printerFails = false;
};

// A run of the whole program; at 00:00:00 the secret is 7641. Reading past
// the script throws, so a hold that should not come fails the test.
struct GameRun {
  explicit GameRun(const Setup& setup) {
    machine.outputIsStream = setup.outputIsStream;
    machine.inputIsStream = !setup.input.empty();
    machine.input = support::FakeInput(setup.input);
    machine.printer.failing = setup.printerFails;
    machine.keys.later.assign(setup.keys.begin(), setup.keys.end());
    end = program::startProgram(machine.devices(), {});
  }
  std::string row(int r) const { return support::screenRow(machine.screen, r); }
  console::Position position() const { return {end.cursorRow, end.cursorColumn}; }

  support::FakeMachine machine;
  program::ProgramEnd end;
};

bool startsWith(const std::string& text, const std::string& head) {
  return text.compare(0, head.size(), head) == 0;
}

TEST(WaysOut, BreakWritesRightAfterTheLineAndHoldsForACharacterKey) {
  // Keys without a character code do not end the hold; a function key does.
  const KeyEvent shift{Key::shiftLeft};
  const KeyEvent ctrl{Key::ctrlAlone};
  const KeyEvent caps{Key::capsLock};
  const KeyEvent printScreen{Key::printScreen};
  const KeyEvent releasedQ{Key::character, 'q', false, false, true};
  const KeyEvent f1{Key::f1};
  const GameRun run(
      {typed("12") + std::vector{kCtrlC, shift, ctrl, caps, printScreen, releasedQ, f1}});
  EXPECT_EQ(run.end.exitStatus, 0);
  EXPECT_EQ(run.row(5), "? 12*Break*");
  EXPECT_EQ(run.row(6), kHold);
  EXPECT_EQ(run.row(7), "");
  EXPECT_EQ(run.position(), (console::Position{7, 1}));
  EXPECT_EQ(run.machine.keys.reads, 9) << "every key up to F1 was read";
  EXPECT_EQ(run.machine.keys.discards, 3) << "before *Break*, and before and after the key";
  EXPECT_FALSE(run.machine.screen.cursor().visible);
}

// The function-key line switched on with Ctrl-T is gone from the last row at
// exit; the game's last lines stay.
TEST(WaysOut, TheFunctionKeyLineIsHiddenAtExit) {
  const GameRun run({std::vector{typed('\x14')} + typed("0\rx")});
  EXPECT_EQ(run.end.exitStatus, 0);
  EXPECT_EQ(run.row(5), "? 0");
  EXPECT_EQ(run.row(6), "Вы сдаётесь");
  EXPECT_EQ(run.row(25), "");
}

TEST(WaysOut, FatalReportAndHoldWithEmptyRowsBetween) {
  const GameRun run({typed("1E400\rx")});
  EXPECT_EQ(run.end.exitStatus, 255);
  EXPECT_EQ(run.row(5), "? 1E400");
  EXPECT_EQ(run.row(6), "");
  EXPECT_TRUE(startsWith(run.row(7), "Overflow in module GLIM     at address ")) << run.row(7);
  EXPECT_EQ(run.row(7).size(), 48u);
  EXPECT_EQ(run.row(8), "");
  EXPECT_EQ(run.row(9), kHold);
  EXPECT_EQ(run.position(), (console::Position{10, 1}));
}

TEST(WaysOut, ReportAtTheWindowBottomScrollsTheWindowOnly) {
  // Six scored guesses put the seventh prompt on row 23.
  std::vector<KeyEvent> keys;
  for (int i = 0; i < 6; ++i) keys = keys + typed("1234\r");
  const GameRun run({keys + typed("1E400\rx")});
  EXPECT_EQ(run.end.exitStatus, 255);
  EXPECT_EQ(run.row(19), "? 1E400");
  EXPECT_EQ(run.row(20), "");
  EXPECT_TRUE(startsWith(run.row(21), "Overflow in module GLIM")) << run.row(21);
  EXPECT_EQ(run.row(22), "");
  EXPECT_EQ(run.row(23), kHold);
  EXPECT_EQ(run.row(24), "");
  EXPECT_EQ(run.row(25), "") << "the last row lies outside the window";
  EXPECT_EQ(run.position(), (console::Position{24, 1}));
}

TEST(WaysOut, PrinterThatFailsEndsTheRunWithDeviceIoError) {
  const KeyEvent ctrlPrtSc{Key::printScreen, 0, true};
  const GameRun run({.keys = std::vector{ctrlPrtSc} + typed("1234\rx"), .printerFails = true});
  EXPECT_EQ(run.end.exitStatus, 255);
  // The copy of the line fails at Enter, before the line is ended.
  EXPECT_EQ(run.row(5), "? 1234");
  EXPECT_TRUE(startsWith(run.row(6), "Device I/O error in module GLIM     at address "))
      << run.row(6);
  EXPECT_EQ(run.row(7), "");
  EXPECT_EQ(run.row(8), kHold);
}

TEST(WaysOut, NoHoldWhenAStreamIsRedirected) {
  struct Case {
    const char* name;
    std::vector<KeyEvent> keys;
    bool outputIsStream;
    std::string input;
    int status;
    std::string outputEnd;
  };
  const Case cases[] = {
      {"break with output redirected", typed("12") + std::vector{kCtrlC}, true, "", 0, "*Break*"},
      {"report with output redirected", typed("1E400\r"), true, "", 255, "\r\n"},
      {"report with input redirected", {}, false, "1E400\r\n", 255, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const GameRun run({c.keys, c.outputIsStream, c.input});
    EXPECT_EQ(run.end.exitStatus, c.status);
    const std::string& out = run.machine.output.bytes;
    EXPECT_EQ(out.find(kHold), std::string::npos);
    EXPECT_TRUE(out.size() >= c.outputEnd.size() &&
                out.compare(out.size() - c.outputEnd.size(), c.outputEnd.size(), c.outputEnd) == 0)
        << values::cp866ToUtf8(out);
    EXPECT_EQ(run.machine.keys.reads, static_cast<int>(c.keys.size()));
  }
}

TEST(WaysOut, GivingUpWaitsForANewKeyWithoutReadingIt) {
  const GameRun run({typed("0\r")});
  EXPECT_EQ(run.end.exitStatus, 0);
  constexpr auto kGaveUp = "Вы сдаётесь"_cp866;
  EXPECT_EQ(run.row(6), values::cp866ToUtf8(kGaveUp.view()));
  ASSERT_EQ(run.machine.keys.waits.size(), 1u);
  EXPECT_EQ(run.machine.keys.waits[0], std::nullopt) << "no time limit";
  EXPECT_EQ(run.machine.keys.reads, 2);
  EXPECT_EQ(run.position(), (console::Position{7, 1}));
}

}  // namespace
