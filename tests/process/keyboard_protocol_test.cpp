// The game on a terminal that answers like kitty (the keyboard protocol) or
// like xterm (no protocol): the flags are pushed only after kitty's answer,
// popped with a fence on every way out and before the final key wait, and
// what is left for the shell afterwards is only the plain key that ended
// the wait.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include <functional>
#include <string>
#include <vector>

#include "support/game_texts.h"
#include "support/scripted_terminal.h"
#include "support/tools.h"

namespace {

using support::Answers;
using support::ScriptedTerminal;
using Ms = ScriptedTerminal::Ms;
using Events = std::vector<std::string>;

using support::kHold;

// Longer than the hold's pause, in which typed keys are dropped.
constexpr Ms kPastThePause{300};
// Long enough for the game to be in the final wait after its fence.
constexpr Ms kIntoTheWait{150};

// What kitty sends with flags 31 for `text` typed on the US layout: each key
// pressed (with its text) and released; Shift around a capital.
std::string underProtocol(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '\r') {
      out += "\x1b[13u\x1b[13;1:3u";
      continue;
    }
    const int code = static_cast<unsigned char>(c);
    const bool capital = c >= 'A' && c <= 'Z';
    const std::string key = std::to_string(capital ? code + 32 : code);
    const std::string typed = std::to_string(code);
    if (capital) {
      out += "\x1b[57441;2u\x1b[" + key + ":" + typed + ";2;" + typed + "u\x1b[" + key + ":" +
             typed + ";2:3u\x1b[57441;1:3u";
    } else {
      out += "\x1b[" + key + ";;" + typed + "u\x1b[" + key + ";1:3u";
    }
  }
  return out;
}

void typeText(ScriptedTerminal& t, std::string_view text) {
  t.press(text, underProtocol(text));
}

bool seen(ScriptedTerminal& t, const std::string& text) {
  return t.runUntil([&] { return t.output().find(text) != std::string::npos; });
}

// The start: the query goes out with the first frame; kitty's answer brings
// the push. False when the start was not seen, so that the test ends there.
bool startGame(ScriptedTerminal& t, Answers answers) {
  t.start();
  const Events start = answers == Answers::kitty ? Events{"?u", "c", "push"} : Events{"?u", "c"};
  if (!t.runUntilEvents(start.size())) return false;
  t.runFor(Ms(50));
  EXPECT_EQ(t.events(), start);
  return t.events() == start;
}

struct WayOut {
  const char* name;
  std::function<void(ScriptedTerminal&)> take;
  int status;
  std::string leftForTheShell;
  bool fence = true;  // false: the crash handler only pops
};

const WayOut kWaysOut[] = {
    {"the end, after the final key wait",
     [](ScriptedTerminal& t) {
       typeText(t, "0\r");
       ASSERT_TRUE(seen(t, "Вы сдаётесь"));
       ASSERT_TRUE(t.runUntil(
           [&] { return !t.pushed() && !t.events().empty() && t.events().back() == "c"; }));
       ASSERT_TRUE(t.runUntilAllRead());
       t.runFor(kIntoTheWait);
       EXPECT_TRUE(t.running()) << "the fence's answer does not end the wait";
       t.type("q");  // plain: the flags are popped
     },
     0, "q"},
    {"a break, after its hold",
     [](ScriptedTerminal& t) {
       t.press("\x03", "\x1b[99;5u\x1b[99;5:3u");
       ASSERT_TRUE(seen(t, kHold));
       t.runFor(kPastThePause);
       typeText(t, "x");
     },
     0, ""},
    {"a fatal report, after its hold",
     [](ScriptedTerminal& t) {
       typeText(t, "1E400\r");
       ASSERT_TRUE(seen(t, kHold));
       t.runFor(kPastThePause);
       typeText(t, "x");
     },
     255, ""},
    {"SIGTERM", [](ScriptedTerminal& t) { t.signal(SIGTERM); }, 128 + SIGTERM, ""},
    {"SIGHUP", [](ScriptedTerminal& t) { t.signal(SIGHUP); }, 128 + SIGHUP, ""},
    {"a crash", [](ScriptedTerminal& t) { t.signal(SIGSEGV); }, 128 + SIGSEGV, "", false},
};

TEST(KeyboardProtocolGame, KittyGetsThePopAndTheFenceOnEveryWayOut) {
  BC_NEED(support::missingTerminfoEntry("xterm-kitty"));
  for (const WayOut& way : kWaysOut) {
    SCOPED_TRACE(way.name);
    ScriptedTerminal kitty(Answers::kitty);
    ASSERT_TRUE(startGame(kitty, Answers::kitty));
    way.take(kitty);
    EXPECT_EQ(kitty.waitForExit(), way.status);
    const Events popped =
        way.fence ? Events{"?u", "c", "push", "pop", "c"} : Events{"?u", "c", "push", "pop"};
    EXPECT_EQ(kitty.events(), popped);
    EXPECT_FALSE(kitty.pushed());
    EXPECT_EQ(kitty.queuedForTheShell(), way.leftForTheShell);
  }
}

TEST(KeyboardProtocolGame, XtermSeesNothingButTheQuery) {
  for (const WayOut& way : kWaysOut) {
    SCOPED_TRACE(way.name);
    ScriptedTerminal xterm(Answers::xterm);
    ASSERT_TRUE(startGame(xterm, Answers::xterm));
    way.take(xterm);
    EXPECT_EQ(xterm.waitForExit(), way.status);
    EXPECT_EQ(xterm.events(), (Events{"?u", "c"}));
    EXPECT_EQ(xterm.queuedForTheShell(), way.leftForTheShell);
  }
}

// A stop puts the terminal back; the game here is in a process group of its
// own with no shell to continue it, so the system does not stop it and it
// comes back at once: the flags pushed again and the screen drawn anew.
TEST(KeyboardProtocolGame, AStopPopsAndTheContinuePushesAgainWithTheRepaint) {
  BC_NEED(support::missingTerminfoEntry("xterm-kitty"));
  ScriptedTerminal kitty(Answers::kitty);
  ASSERT_TRUE(startGame(kitty, Answers::kitty));
  typeText(kitty, "12");
  ASSERT_TRUE(seen(kitty, "12"));
  const size_t before = kitty.output().size();
  kitty.signal(SIGTSTP);
  ASSERT_TRUE(kitty.runUntilEvents(6));
  kitty.runFor(Ms(50));
  EXPECT_EQ(kitty.events(), (Events{"?u", "c", "push", "pop", "c", "push"}));
  const std::string after = kitty.output().substr(before);
  // The repaint rewrites every row, the banner's among them.
  EXPECT_NE(after.find("Быки и коровы", after.find("\x1b[>31u")), std::string::npos)
      << "the repaint after the push";

  typeText(kitty, "\r");  // the 12 typed before the stop is still the line
  ASSERT_TRUE(seen(kitty, "12"));
  kitty.signal(SIGTERM);
  EXPECT_EQ(kitty.waitForExit(), 128 + SIGTERM);
  EXPECT_EQ(kitty.events(), (Events{"?u", "c", "push", "pop", "c", "push", "pop", "c"}));
  EXPECT_EQ(kitty.queuedForTheShell(), "");
}

// Over a slow link the fence's answer comes after the fence's limit: it
// arrives during the final wait, is dropped there and does not end it.
TEST(KeyboardProtocolGame, ALateAnswerDuringTheFinalWaitIsDroppedAndTheKeyStaysQueued) {
  BC_NEED(support::missingTerminfoEntry("xterm-kitty"));
  ScriptedTerminal kitty(Answers::kitty);
  ASSERT_TRUE(startGame(kitty, Answers::kitty));
  kitty.delayAnswers(Ms(600));
  typeText(kitty, "0\r");
  ASSERT_TRUE(kitty.runUntil([&] { return kitty.events().size() == 5; }));
  kitty.runFor(Ms(900));  // past the answer
  EXPECT_TRUE(kitty.running()) << "the late answer ended the wait";
  kitty.type("q");
  EXPECT_EQ(kitty.waitForExit(), 0);
  EXPECT_EQ(kitty.events(), (Events{"?u", "c", "push", "pop", "c"}));
  EXPECT_EQ(kitty.queuedForTheShell(), "q");
}

// Nothing is asked where line input does not read the terminal, nor where
// the terminal's entry asks for its attributes another way (vt100: Esc Z).
TEST(KeyboardProtocolGame, NoQueryWithoutLineInputFromTheTerminalOrForAVt100) {
  char dir[] = "/tmp/bc-protocol-XXXXXX";
  ASSERT_NE(::mkdtemp(dir), nullptr);
  const std::string moves = std::string(dir) + "/moves.txt";
  std::ofstream(moves) << "0\n";
  const struct {
    const char* name;
    std::string term;
    std::string input;
  } cases[] = {{"input from a file", "", moves}, {"a vt100", "vt100", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedTerminal kitty(Answers::kitty);
    kitty.start(c.term, c.input);
    if (c.input.empty()) {
      // The first frame, with the prompt (a vt100 cannot show or hide the
      // cursor, so no cursor sequence marks it).
      ASSERT_TRUE(seen(kitty, "0, 1, 2, 3, 4, 5, 6, 7, 8, 9"));
      typeText(kitty, "0\r");
    }
    ASSERT_TRUE(seen(kitty, "Вы сдаётесь"));
    kitty.runFor(kIntoTheWait);
    kitty.type("q");
    EXPECT_EQ(kitty.waitForExit(), 0);
    EXPECT_EQ(kitty.events(), Events{});
    EXPECT_EQ(kitty.queuedForTheShell(), "q");
  }
  std::remove(moves.c_str());
  ::rmdir(dir);
}

}  // namespace
