// The game on a terminal that answers like kitty (the keyboard protocol) or
// like xterm (no protocol): the flags are pushed only after kitty's answer,
// popped with a fence on every way out and before the final key wait, and
// what is left for the shell afterwards is only the plain key that ended
// the wait.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <functional>
#include <string>
#include <vector>

#include "support/game_texts.h"
#include "support/scripted_terminal.h"
#include "support/tmux_pane.h"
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

// A stop puts the terminal back: the flags popped with no fence, since a
// shell may be reading the terminal by then and would get its answer. The
// game here is in a process group of its own with no shell to continue it,
// so the system does not stop it and it comes back at once: the flags
// pushed again and the screen drawn anew.
TEST(KeyboardProtocolGame, AStopPopsAndTheContinuePushesAgainWithTheRepaint) {
  BC_NEED(support::missingTerminfoEntry("xterm-kitty"));
  ScriptedTerminal kitty(Answers::kitty);
  ASSERT_TRUE(startGame(kitty, Answers::kitty));
  typeText(kitty, "12");
  ASSERT_TRUE(seen(kitty, "12"));
  const size_t before = kitty.output().size();
  kitty.signal(SIGTSTP);
  ASSERT_TRUE(kitty.runUntilEvents(5));
  kitty.runFor(Ms(50));
  EXPECT_EQ(kitty.events(), (Events{"?u", "c", "push", "pop", "push"}));
  const std::string after = kitty.output().substr(before);
  // The repaint rewrites every row, the banner's among them.
  EXPECT_NE(after.find("Быки и коровы", after.find("\x1b[>31u")), std::string::npos)
      << "the repaint after the push";

  typeText(kitty, "\r");  // the 12 typed before the stop is still the line
  ASSERT_TRUE(seen(kitty, "12"));
  kitty.signal(SIGTERM);
  EXPECT_EQ(kitty.waitForExit(), 128 + SIGTERM);
  EXPECT_EQ(kitty.events(), (Events{"?u", "c", "push", "pop", "push", "pop", "c"}));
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

// A terminal whose answers take a second waits three times that (two
// seconds at most) for the fence, so its answer is taken before the final
// wait begins; one whose answers take three seconds sends the fence's answer
// into the wait, where it is dropped; one that never answers is waited for
// 300 ms. In each, the game ends on the key typed during the wait, which
// stays queued for the shell, and nothing else is left there.
TEST(KeyboardProtocolGame, ASlowTerminalsFenceWaitsLongEnoughAndTheFinalKeyStaysQueued) {
  BC_NEED(support::missingTerminfoEntry("xterm-kitty"));
  struct Case {
    const char* what;
    Ms delay;
    Events events;  // what the game asked and sent by the end
  };
  const Case cases[] = {
      {"answers after 1 s", Ms(1000), {"?u", "c", "push", "pop", "c"}},
      {"answers after 3 s", Ms(3000), {"?u", "c", "push", "pop", "c"}},
      {"never answers", Ms(3'600'000), {"?u", "c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedTerminal kitty(Answers::kitty);
    kitty.delayAnswers(c.delay);
    kitty.start();
    const size_t started = c.events.size() == 2 ? 2 : 3;  // the push after an answer
    ASSERT_TRUE(
        kitty.runUntil([&] { return kitty.events().size() >= started; }, c.delay + Ms(3000)));
    typeText(kitty, "0\r");
    ASSERT_TRUE(seen(kitty, "Вы сдаётесь"));
    ASSERT_TRUE(kitty.runUntilEvents(c.events.size()));
    // Past the fence's answer where one comes, else past the 300 ms.
    kitty.runFor(c.events.size() == 2 ? Ms(600) : c.delay + Ms(300));
    EXPECT_TRUE(kitty.running()) << "the wait ended without a key";
    kitty.type("q");
    EXPECT_EQ(kitty.waitForExit(), 0);
    EXPECT_EQ(kitty.events(), c.events);
    EXPECT_EQ(kitty.queuedForTheShell(), "q");
  }
}

// A stop from outside (SIGTSTP, or SIGTTIN or SIGTTOU sent while the game
// has the terminal) under a job-control shell that takes the terminal back
// at once, the game alone in its job or under sh -c, on a terminal
// whose answers come 100 ms or 1 s late: the undo asks nothing, so the shell
// reads nothing; at fg the game comes back, pushes the flags again, and
// ends as usual.
TEST(KeyboardProtocolGame, AStopUnderAShellLeavesItNothingAndFgResumesTheGame) {
  BC_NEED(support::missingTerminfoEntry("xterm-kitty"));
  struct Case {
    const char* what;
    bool wrapped;
    Ms delay;
    int stop = SIGTSTP;
  };
  const Case cases[] = {
      {"alone, 100 ms", false, Ms(100)},
      {"alone, 1 s", false, Ms(1000)},
      {"under sh -c, 100 ms", true, Ms(100)},
      {"under sh -c, 1 s", true, Ms(1000)},
      {"alone, SIGTTIN from outside", false, Ms(100), SIGTTIN},
      {"under sh -c, SIGTTOU from outside", true, Ms(100), SIGTTOU},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    char dir[] = "/tmp/bc-shell-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    const std::string folder = dir;
    {
      ScriptedTerminal kitty(Answers::kitty);
      kitty.delayAnswers(c.delay);
      kitty.startUnderShell(c.wrapped, folder);
      ASSERT_TRUE(kitty.runUntil([&] { return kitty.events().size() >= 3; }, Ms(5000)));
      typeText(kitty, "12");
      // Keys still in flight at the stop would reach the shell.
      kitty.runFor(Ms(300));
      ASSERT_TRUE(kitty.runUntilAllRead());
      const std::string job = support::fileText(folder + "/job");
      ASSERT_FALSE(job.empty());
      ASSERT_EQ(::kill(-std::stoi(job), c.stop), 0);
      // The shell reads for 1.5 s, then continues the job.
      ASSERT_TRUE(kitty.runUntil([&] { return kitty.events().size() >= 5; }, Ms(5000)))
          << "the game did not come back: " << testing::PrintToString(kitty.events());
      EXPECT_EQ(kitty.events(), (Events{"?u", "c", "push", "pop", "push"}));
      EXPECT_EQ(support::fileText(folder + "/shell-read"), "") << "the shell read something";
      typeText(kitty, "\b\b0\r");
      ASSERT_TRUE(seen(kitty, "Вы сдаётесь"));
      ASSERT_TRUE(kitty.runUntilEvents(7));
      kitty.runFor(c.delay + Ms(300));  // past the fence's answer
      kitty.type("q");
      EXPECT_EQ(kitty.waitForExit(), 0);
      EXPECT_EQ(kitty.queuedForTheShell(), "q");
    }
    std::filesystem::remove_all(folder);
  }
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
