// The game on a terminal that answers like kitty (the keyboard protocol) or
// like xterm (no protocol): the flags are pushed only after kitty's answer,
// popped with a fence on every way out and before the final key wait, and
// what is left for the shell afterwards is only the plain key that ended
// the wait.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/game_texts.h"
#include "support/scripted_terminal.h"
#include "support/temp_dir.h"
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
    {"a crash", [](ScriptedTerminal& t) { t.signal(SIGSEGV); }, 128 + SIGSEGV, ""},
};

TEST(KeyboardProtocolGame, KittyGetsThePopAndTheFenceOnEveryWayOut) {
  BC_NEED(support::missingTerminfoEntry("xterm-kitty"));
  for (const WayOut& way : kWaysOut) {
    SCOPED_TRACE(way.name);
    ScriptedTerminal kitty(Answers::kitty);
    ASSERT_TRUE(startGame(kitty, Answers::kitty));
    way.take(kitty);
    EXPECT_EQ(kitty.waitForExit(), way.status);
    EXPECT_EQ(kitty.events(), (Events{"?u", "c", "push", "pop", "c"}));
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

// Answers that come late or twice never end the final wait nor reach the
// shell; the wait ends on the key typed during it, which stays queued, and
// nothing else is left there. Over a slow link the fence's answer comes
// after the fence's limit: it arrives during the final wait and is dropped.
// A terminal whose answers take a second waits three times that (two
// seconds at most) for the fence, so its answer is taken before the final
// wait begins; one whose answers take three seconds sends the fence's answer
// into the wait; one that never answers is waited for 300 ms. A terminal
// that answers the device attributes twice sends the second answer of the
// start's query among the keys and the second of the fence's into the wait.
TEST(KeyboardProtocolGame, LateOrDoubleAnswersAreDroppedAndTheFinalKeyStaysQueued) {
  BC_NEED(support::missingTerminfoEntry("xterm-kitty"));
  const Events fenced{"?u", "c", "push", "pop", "c"};
  const Events asked{"?u", "c"};
  struct Case {
    const char* what;
    Answers answers;
    Ms delayFromTheStart;
    Ms delayAfterTheStart;
    bool twice;
    Events events;  // what the game asked and sent by the end
    Ms past;        // how long the wait runs on before its key
  };
  const Case cases[] = {
      {"the fence's answer late into the wait", Answers::kitty, Ms(0), Ms(600), false, fenced,
       Ms(900)},
      {"answers after 1 s", Answers::kitty, Ms(1000), Ms(0), false, fenced, Ms(1300)},
      {"answers after 3 s", Answers::kitty, Ms(3000), Ms(0), false, fenced, Ms(3300)},
      {"never answers", Answers::kitty, Ms(3'600'000), Ms(0), false, asked, Ms(600)},
      {"kitty answers twice", Answers::kitty, Ms(0), Ms(0), true, fenced, Ms(400)},
      {"xterm answers twice", Answers::xterm, Ms(0), Ms(0), true, asked, Ms(400)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedTerminal t(c.answers);
    if (c.twice) t.answerAttributesTwice();
    t.delayAnswers(c.delayFromTheStart);
    t.start();
    const size_t started = c.events.size() == 2 ? 2 : 3;  // the push after an answer
    ASSERT_TRUE(
        t.runUntil([&] { return t.events().size() >= started; }, c.delayFromTheStart + Ms(3000)));
    t.delayAnswers(c.delayAfterTheStart);
    typeText(t, "0\r");
    ASSERT_TRUE(seen(t, "Вы сдаётесь"));
    ASSERT_TRUE(t.runUntilEvents(c.events.size()));
    t.runFor(c.past);
    EXPECT_TRUE(t.running()) << "the wait ended without a key";
    t.type("q");
    EXPECT_EQ(t.waitForExit(), 0);
    EXPECT_EQ(t.events(), c.events);
    EXPECT_EQ(t.queuedForTheShell(), "q");
  }
}

// Over a slow link the final wait reads on for the fence's answer before it
// watches the queue; a signal that ends the game ends it there too, with no
// answer or key needed first (this one's answer would take an hour).
TEST(KeyboardProtocolGame, ASignalDuringTheWaitForALateAnswerEndsTheGame) {
  BC_NEED(support::missingTerminfoEntry("xterm-kitty"));
  for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(signal);
    ScriptedTerminal t(Answers::kitty);
    t.start();
    ASSERT_TRUE(t.runUntilEvents(3));
    t.delayAnswers(Ms(3'600'000));
    typeText(t, "0\r");
    ASSERT_TRUE(seen(t, "Вы сдаётесь"));
    ASSERT_TRUE(t.runUntilEvents(5));
    t.runFor(Ms(600));  // past the fence's limit, into the wait for its answer
    ASSERT_TRUE(t.running());
    t.signal(signal);
    EXPECT_EQ(t.waitForExit(Ms(3000)), 128 + signal);
    EXPECT_EQ(t.events(), (Events{"?u", "c", "push", "pop", "c"}));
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
    const support::TempDir dir;
    const std::string& folder = dir.path();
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
  }
}

// Whether the signal waits for the process to take it (blocked, the
// process's own or its group's).
bool signalPending(pid_t pid, int signal) {
  const std::string status = support::fileText("/proc/" + std::to_string(pid) + "/status");
  const unsigned long long bit = 1ULL << (signal - 1);
  unsigned long long pending = 0;
  for (const char* field : {"SigPnd:", "ShdPnd:"}) {
    const size_t at = status.find(field);
    if (at != std::string::npos) pending |= std::stoull(status.substr(at + 7), nullptr, 16);
  }
  return (pending & bit) != 0;
}

size_t lineCount(const std::string& text) {
  return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

// The line "12" typed, every key read, nothing in flight.
void typeTwelve(ScriptedTerminal& t) {
  typeText(t, "12");
  t.runFor(Ms(300));
  ASSERT_TRUE(t.runUntilAllRead());
}

// After the repaint: the surrender, the fence and its answer, then the key
// that ends the final wait.
void surrender(ScriptedTerminal& t, std::string_view keys) {
  typeText(t, keys);
  ASSERT_TRUE(seen(t, "Вы сдаётесь"));
  ASSERT_TRUE(t.runUntil([&] { return !t.pushed() && t.events().back() == "c"; }));
  t.runFor(Ms(400));  // past the fence's answer
}

// Stops at the awkward moments, under the job-control shell: during a pause
// (which still holds after the continue: the next key ends it and is
// swallowed), during the final wait, and with a continue or a second stop
// sent right behind the stop, while its undo goes out. The undo of a stop
// followed by a continue may be cut short, so the shell sees at most the
// one stop; a second stop is over with the first one's continue. In each
// the shell reads nothing, the game draws its screen again and ends with
// status 0 at the final wait's key, which stays queued.
TEST(KeyboardProtocolGame, AStopDuringAPauseTheFinalWaitOrItsOwnUndoResumesTheGame) {
  BC_NEED(support::missingTerminfoEntry("xterm-kitty"));
  using Step = std::function<void(ScriptedTerminal&)>;
  const Step beforePause = [](ScriptedTerminal& t) {
    typeTwelve(t);
    t.type("\x1b[57442;5u\x1b[57360;5u\x1b[57360;5:3u\x1b[57442;1:3u");  // Ctrl-Num Lock
    t.runFor(Ms(100));
    ASSERT_TRUE(t.runUntilAllRead());
  };
  const Step intoTheFinalWait = [](ScriptedTerminal& t) { surrender(t, "0\r"); };
  const Step finalKey = [](ScriptedTerminal&) {};
  const Step endThePauseAndSurrender = [](ScriptedTerminal& t) {
    typeText(t, "x");  // ends the pause, swallowed
    surrender(t, "\b\b0\r");
  };
  const Step clearAndSurrender = [](ScriptedTerminal& t) { surrender(t, "\b\b0\r"); };
  struct Case {
    const char* what;
    bool wrapped;
    Step into;
    int behind;  // sent right after SIGTSTP, or 0
    Step playOn;
    size_t fewestStops;
    size_t mostStops;
  };
  const Case cases[] = {
      {"during a pause, alone", false, beforePause, 0, endThePauseAndSurrender, 1, 1},
      {"during the final wait, under sh -c", true, intoTheFinalWait, 0, finalKey, 1, 1},
      {"a continue behind it, alone", false, typeTwelve, SIGCONT, clearAndSurrender, 0, 0},
      {"a continue behind it, under sh -c", true, typeTwelve, SIGCONT, clearAndSurrender, 0, 1},
      {"a second stop behind it, alone", false, typeTwelve, SIGTSTP, clearAndSurrender, 1, 1},
      {"a second stop behind it, under sh -c", true, typeTwelve, SIGTSTP, clearAndSurrender, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const support::TempDir folder;
    ScriptedTerminal kitty(Answers::kitty);
    kitty.delayAnswers(Ms(100));
    kitty.startUnderShell(c.wrapped, folder.path());
    ASSERT_TRUE(kitty.runUntil([&] { return kitty.events().size() >= 3; }));
    c.into(kitty);
    if (HasFatalFailure()) return;
    const std::string job = support::readFile(folder.file("job"));
    ASSERT_FALSE(job.empty());
    const size_t before = kitty.output().size();
    if (c.behind == 0) {
      ASSERT_EQ(::kill(-std::stoi(job), SIGTSTP), 0);
    } else {
      // The output held, the undo cannot finish: the next signal comes
      // once the game has taken the stop, while it undoes.
      const std::optional<pid_t> game = support::processInTree(std::stoi(job), "bulls-and-cows");
      ASSERT_TRUE(game.has_value());
      kitty.holdOutput(true);
      ASSERT_EQ(::kill(-std::stoi(job), SIGTSTP), 0);
      const bool taken = kitty.runUntil([&] { return !signalPending(*game, SIGTSTP); });
      ASSERT_EQ(::kill(-std::stoi(job), c.behind), 0);
      kitty.holdOutput(false);
      ASSERT_TRUE(taken) << "the game did not take the stop";
    }
    // The shell reads for 1.5 s at a stop, then continues the job.
    ASSERT_TRUE(kitty.runUntil([&] {
      return kitty.output().find("Быки и коровы", before) != std::string::npos;
    })) << "no repaint: "
        << testing::PrintToString(kitty.events());
    kitty.runFor(Ms(300));
    c.playOn(kitty);
    if (HasFatalFailure()) return;
    EXPECT_TRUE(kitty.running()) << "the final wait ended without its key";
    kitty.type("q");
    EXPECT_EQ(kitty.waitForExit(), 0);
    EXPECT_EQ(kitty.queuedForTheShell(), "q");
    EXPECT_FALSE(kitty.pushed());
    EXPECT_EQ(support::readFile(folder.file("shell-read")), "") << "the shell read something";
    const size_t stops = lineCount(support::readFile(folder.file("stops")));
    EXPECT_GE(stops, c.fewestStops);
    EXPECT_LE(stops, c.mostStops);
  }
}

// Nothing is asked where line input does not read the terminal, nor where
// the terminal's entry asks for its attributes another way (vt100: Esc Z).
TEST(KeyboardProtocolGame, NoQueryWithoutLineInputFromTheTerminalOrForAVt100) {
  const support::TempDir dir;
  const std::string moves = dir.file("moves.txt");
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
}

}  // namespace

namespace {

// A crash while the start-up queries are still unanswered: the answers
// come 0 to 100 ms after the query was read; the crash handler waits for
// them and reads them, so that none is left for the shell, and puts the
// settings back after that.
TEST(KeyboardProtocolGame, ACrashBeforeTheStartUpAnswersLeavesNoneForTheShell) {
  const bool haveKitty = support::missingTerminfoEntry("xterm-kitty").empty();
  for (const Answers answers : {Answers::xterm, Answers::kitty}) {
    if (answers == Answers::kitty && !haveKitty) continue;
    for (const int signal : {SIGABRT, SIGSEGV}) {
      for (const Ms delay : {Ms(0), Ms(30), Ms(100)}) {
        SCOPED_TRACE(std::string(answers == Answers::kitty ? "kitty" : "xterm") + ", signal " +
                     std::to_string(signal) + ", answers " + std::to_string(delay.count()) +
                     " ms later");
        ScriptedTerminal t(answers);
        t.delayAnswers(delay);
        t.start();
        ASSERT_TRUE(t.runUntilEvents(2));  // the query read: its answers are on their way
        t.signal(signal);
        EXPECT_EQ(t.waitForExit(), 128 + signal);
        t.runFor(delay + Ms(50));  // an answer the game did not wait for arrives all the same
        EXPECT_FALSE(t.pushed());
        EXPECT_TRUE(support::sameSettings(t.settingsNow(), t.settingsAtStart()));
        EXPECT_EQ(t.queuedForTheShell(), "");
      }
    }
  }
}

}  // namespace
