// The ways out of the game in a real terminal (a tmux pane): the break and
// the fatal report with their hold, signals from outside, a stop and a
// continue, the window closed, and keys held down at the end. After each the
// terminal's settings (stty -g) are as they were before the game.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "support/full_pipe.h"
#include "support/game_texts.h"
#include "support/process_runner.h"
#include "support/tmux_pane.h"
#include "support/tools.h"

namespace {

using std::chrono::milliseconds;
using support::hasRowEndingWith;
using support::PaneRows;

using support::kHold;

// Longer than the hold's pause, in which typed keys are dropped.
constexpr milliseconds kPastThePause{400};

class LifecycleTmux : public testing::Test {
 protected:
  void SetUp() override {
    BC_NEED_TOOL("tmux");
    pane_.emplace();
  }

  // Starts `command` (the game, by default) from the shell, with the
  // terminal's settings recorded before it, and waits for the prompt.
  void startOnly(const std::string& command = support::gameBinary()) {
    pane_->type("stty -g >" + path("before") + "; " + command);
    pane_->press("Enter");
    pane_->waitForRow(5, "?");
  }
  // The same, and after it the exit status is shown and the settings are
  // recorded again.
  void start(const std::string& command = support::gameBinary()) {
    startOnly(command + "; echo status=$?; stty -g >" + path("after"));
  }

  std::string path(const std::string& name) const { return pane_->dir() + "/" + name; }

  // Waits for the status row the shell writes after the game.
  PaneRows waitForStatus(int status) {
    const std::string row = "status=" + std::to_string(status);
    return pane_->waitFor([&](const PaneRows& r) { return hasRowEndingWith(r, row); });
  }

  // The settings are read once `after` is written: `before` was written
  // whole by then, since the shell writes it before it starts the game.
  void expectSettingsAsBefore() {
    pane_->waitFor([&](const PaneRows&) { return !support::fileText(path("after")).empty(); });
    const std::string before = support::fileText(path("before"));
    EXPECT_FALSE(before.empty());
    EXPECT_EQ(support::fileText(path("after")), before) << "stty -g before and after";
  }

  // Sends the signal to the game started from the pane's shell, and to
  // nothing else: not at all when the game cannot be found.
  void signalGame(int signal) const {
    const std::optional<pid_t> pid = support::processInTree(pane_->shellPid(), "bulls-and-cows");
    ASSERT_TRUE(pid.has_value() && *pid > 1) << "the game is not running";
    ::kill(*pid, signal);
  }

  std::optional<support::TmuxPane> pane_;
};

TEST_F(LifecycleTmux, BreakAfter12HoldsForAKeyThatTheShellNeverSees) {
  start();
  pane_->type("12");
  pane_->waitForRow(5, "? 12");
  pane_->press("C-c");
  const PaneRows held = pane_->waitForRow(6, kHold);
  EXPECT_EQ(held[4], "? 12*Break*") << support::TmuxPane::dump(held);
  EXPECT_FALSE(pane_->cursor().visible) << "hidden during the hold";
  std::this_thread::sleep_for(kPastThePause);
  EXPECT_EQ(pane_->rows()[6], "") << "still holding";

  pane_->type("x");
  const PaneRows after = waitForStatus(0);
  EXPECT_EQ(after[6], "status=0") << "the shell goes on below the hold";
  EXPECT_TRUE(pane_->cursor().visible);
  expectSettingsAsBefore();
  // The key that ended the hold was taken: the shell runs "echo kept", not
  // "xecho kept".
  pane_->type("echo kept");
  pane_->press("Enter");
  pane_->waitForRow(9, "kept");
}

TEST_F(LifecycleTmux, OverflowReportWithEmptyRowsAroundItAndTheHold) {
  start();
  pane_->type("1E400");
  pane_->press("Enter");
  const PaneRows held = pane_->waitForRow(9, kHold);
  EXPECT_EQ(held[4], "? 1E400");
  EXPECT_EQ(held[5], "");
  EXPECT_EQ(held[6].rfind("Overflow in module GLIM     at address ", 0), 0u)
      << support::TmuxPane::dump(held);
  EXPECT_EQ(held[7], "");
  std::this_thread::sleep_for(kPastThePause);
  pane_->press("Up");  // a cursor key ends the hold too
  const PaneRows after = waitForStatus(255);
  EXPECT_EQ(after[9], "status=255");
  expectSettingsAsBefore();
}

TEST_F(LifecycleTmux, SignalsFromOutsidePutTheTerminalBackAndEndByTheirDefaultAction) {
  struct Case {
    int signal;
    int status;
    const char* input;  // where standard input comes from
  };
  const Case cases[] = {
      {SIGTERM, 143, ""},
      {SIGHUP, 129, ""},
      {SIGINT, 130, ""},
      {SIGQUIT, 131, ""},
      {SIGSEGV, 139, ""},
      {SIGABRT, 134, ""},
      // A read of an empty pipe that never ends still takes the signal.
      {SIGTERM, 143, " <>fifo"},
  };
  ::mkfifo(path("fifo").c_str(), 0600);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(::strsignal(c.signal)) + c.input);
    ::unlink(path("after").c_str());
    pane_->type("clear; cd " + pane_->dir());
    pane_->press("Enter");
    // A shell of its own between, so that an interactive shell does not drop
    // the rest of the line after SIGINT; no core files.
    start("sh -c 'ulimit -c 0; " + support::gameBinary() + c.input + "; exit $?'");
    // Keys typed with input redirected stay in the terminal for the shell.
    if (*c.input == '\0') {
      pane_->type("12");
      pane_->waitForRow(5, "? 12");
    }
    signalGame(c.signal);
    const PaneRows after = waitForStatus(c.status);
    EXPECT_EQ(after[4].rfind(*c.input == '\0' ? "? 12" : "? ", 0), 0u)
        << "the last lines stay\n"
        << support::TmuxPane::dump(after);
    EXPECT_TRUE(pane_->cursor().visible);
    expectSettingsAsBefore();
  }
}

// Output to a pipe that nobody reads fills it, and the game waits in its
// write; a signal still ends it, with the terminal put back.
TEST_F(LifecycleTmux, SignalWhileOutputWaitsOnAFullPipe) {
  {
    std::ofstream lines(path("lines"), std::ios::binary);
    for (int i = 0; i < 100000; ++i) lines << "1234\r\n";
  }
  ASSERT_EQ(::mkfifo(path("out").c_str(), 0600), 0);
  pane_->type("stty -g >" + path("before") + "; " + support::gameBinary() + " <" + path("lines") +
              " 1<>" + path("out") + "; echo status=$?; stty -g >" + path("after"));
  pane_->press("Enter");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  signalGame(SIGTERM);
  waitForStatus(143);
  expectSettingsAsBefore();
  // A game that did not end would wait for ever: end it here.
  if (const auto pid = support::processInTree(pane_->shellPid(), "bulls-and-cows")) {
    if (*pid > 1) ::kill(*pid, SIGKILL);
  }
}

TEST_F(LifecycleTmux, StopPutsTheTerminalBackAndContinueRepaints) {
  // A stop ends the shell's command line, so the status is asked for after.
  startOnly();
  pane_->type("12");
  pane_->waitForRow(5, "? 12");
  signalGame(SIGTSTP);
  pane_->waitFor([](const PaneRows& r) {
    for (const std::string& row : r) {
      if (row.find("Stopped") != std::string::npos) return true;
    }
    return false;
  });
  // The shell has the terminal as it was before the game.
  pane_->type("stty -g >" + path("stopped") + "; fg");
  pane_->press("Enter");
  // The whole screen is drawn again: the shell's lines are gone.
  const PaneRows repainted = pane_->waitFor([](const PaneRows& r) {
    return r[4] == "? 12" && r[5].empty() && r[6].empty() && r[7].empty();
  });
  EXPECT_EQ(repainted[0].find("Быки и коровы") != std::string::npos, true)
      << support::TmuxPane::dump(repainted);
  EXPECT_EQ(support::fileText(path("stopped")), support::fileText(path("before")));
  EXPECT_EQ(pane_->cursor().at, (console::Position{5, 5}));
  // Raw mode again: Backspace edits and Enter ends the line.
  pane_->press("BSpace");
  pane_->press("BSpace");
  pane_->type("0");
  pane_->press("Enter");
  pane_->waitForRow(6, "Вы сдаётесь");
  // The key that ends the final wait is left for the shell: a blank, which
  // goes before the command typed next.
  pane_->type(" ");
  pane_->waitForRow(7, "$");
  pane_->type("echo status=$?; stty -g >" + path("after"));
  pane_->press("Enter");
  waitForStatus(0);
  expectSettingsAsBefore();
}

TEST_F(LifecycleTmux, ClosedWindowEndsTheGamePromptly) {
  // With the hang-up signal ignored the game only finds its terminal gone:
  // it ends as a hang-up ends it.
  pane_->tmux(
      {"new-window", "-d", "-t", "test", "-n", "doomed",
       "sh -c \"trap '' HUP; " + support::gameBinary() + "; echo \\$? >" + path("status") + "\""});
  // Without the signal ignored, as a window is usually closed.
  pane_->tmux({"new-window", "-d", "-t", "test", "-n", "plain", support::gameBinary()});
  std::optional<pid_t> plain;
  for (int tries = 0; tries < 100 && !plain; ++tries) {
    std::this_thread::sleep_for(milliseconds(20));
    plain = support::processInTree(pane_->shellPid("plain"), "bulls-and-cows");
  }
  std::this_thread::sleep_for(milliseconds(200));
  pane_->tmux({"kill-window", "-t", "test:doomed"});
  pane_->tmux({"kill-window", "-t", "test:plain"});
  const auto end = std::chrono::steady_clock::now() + milliseconds(3000);
  while (support::fileText(path("status")).empty() && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(milliseconds(20));
  }
  EXPECT_EQ(support::fileText(path("status")), "129\n");
  ASSERT_TRUE(plain.has_value());
  while (!support::processEnded(*plain) && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(milliseconds(20));
  }
  EXPECT_TRUE(support::processEnded(*plain));
}

TEST_F(LifecycleTmux, KeysHeldDownAtTheEnd) {
  const std::string burst(40, 'x');  // a held key's repeats, faster than the game reads
  start();
  pane_->press("C-c");
  pane_->waitForRow(6, kHold);
  std::this_thread::sleep_for(kPastThePause);
  pane_->type(burst);
  waitForStatus(0);
  expectSettingsAsBefore();
  // Repeats that came after the game ended are the shell's.
  pane_->press("Enter");
  pane_->type("clear");
  pane_->press("Enter");

  start();
  pane_->type("0");
  pane_->press("Enter");
  pane_->waitForRow(6, "Вы сдаётесь");
  pane_->type(burst);
  waitForStatus(0);
  expectSettingsAsBefore();
}

// The signals that end the game by default and are not among the usual
// ones: the user, alarm and limit signals, a crash signal and a real-time
// one, at the prompt and in the final wait. The game runs with a TERM whose
// entry has a cursor shape (Ss), and the bytes it sends are recorded, so
// that the shape is seen set at the prompt and reset to the terminal's own
// at the end.
TEST_F(LifecycleTmux, EverySignalThatEndsTheGamePutsTheTerminalBack) {
  struct Case {
    int signal;
    const char* name;
  };
  const Case cases[] = {
      {SIGXCPU, "XCPU"}, {SIGUSR1, "USR1"},         {SIGALRM, "ALRM"},
      {SIGILL, "ILL"},   {SIGRTMIN + 3, "RTMIN+3"},
  };
  const std::string bytes = path("bytes");
  pane_->tmux({"pipe-pane", "-t", "test:main", "cat >>" + bytes});
  for (const Case& c : cases) {
    for (const bool finalWait : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (finalWait ? " in the final wait" : " at the prompt"));
      ::unlink(path("after").c_str());
      pane_->type("clear");
      pane_->press("Enter");
      pane_->waitFor([](const PaneRows& r) { return r[0] == "$"; });
      ::truncate(bytes.c_str(), 0);
      // No core files; a TERM with Ss.
      start("sh -c 'ulimit -c 0; TERM=tmux-256color " + support::gameBinary() + "; exit $?'");
      if (finalWait) {
        pane_->type("0");
        pane_->press("Enter");
        pane_->waitForRow(6, "Вы сдаётесь");
      }
      signalGame(c.signal);
      waitForStatus(128 + c.signal);
      EXPECT_TRUE(pane_->cursor().visible);
      expectSettingsAsBefore();
      const std::string sent = support::fileText(bytes);
      const size_t underline = sent.rfind("\x1b[4 q");
      ASSERT_NE(underline, std::string::npos) << "the prompt's shape";
      // tmux reports no cursor style: the entry's Se puts the shape back.
      EXPECT_NE(sent.find("\x1b[2 q", underline), std::string::npos) << "the shape put back";
    }
  }
}

// Output to a full pipe that nobody reads, with the keyboard on the
// terminal: the game waits in its first write, and keys typed meanwhile
// still reach it. The parameter is set in the game's environment: nothing,
// or a codeset the player chose, whose converter stands between the
// console and the pipe.
class FullPipeTmux : public LifecycleTmux, public testing::WithParamInterface<std::string> {
 protected:
  void SetUp() override {
    LifecycleTmux::SetUp();
    if (IsSkipped()) return;
    pipe_.emplace(path("out"));
    ASSERT_TRUE(pipe_->ready()) << "cannot make a full pipe";
    start(GetParam() + support::gameBinary() + " >" + pipe_->path());
  }
  void TearDown() override {
    // A game that did not end would wait for ever: end it here.
    if (!pane_) return;
    if (const auto pid = support::processInTree(pane_->shellPid(), "bulls-and-cows")) {
      if (*pid > 1) ::kill(*pid, SIGKILL);
    }
  }
  // The prompt is the first thing written to the pipe, so none shows: wait
  // for the shell to have started the game instead.
  void start(const std::string& command) {
    pane_->type("stty -g >" + path("before") + "; " + command + "; echo status=$?; stty -g >" +
                path("after"));
    pane_->press("Enter");
    pane_->waitFor([&](const PaneRows&) {
      return support::processInTree(pane_->shellPid(), "bulls-and-cows").has_value();
    });
  }

  std::optional<support::FullPipe> pipe_;
};

TEST_P(FullPipeTmux, TheBreakKeyEndsTheGameWithTheKeysBeforeItKeptInOrder) {
  pane_->type("12");
  pane_->press("C-c");
  const PaneRows after = waitForStatus(0);
  // The editor took the keys typed before the break: they are echoed.
  EXPECT_EQ(after[0].rfind("12", 0), 0u) << support::TmuxPane::dump(after);
  EXPECT_TRUE(pane_->cursor().visible);
  expectSettingsAsBefore();
}

TEST_P(FullPipeTmux, ASignalEndsTheGameAfterKeysWereTaken) {
  pane_->type("12");
  std::this_thread::sleep_for(milliseconds(200));
  signalGame(SIGTERM);
  waitForStatus(143);
  EXPECT_TRUE(pane_->cursor().visible);
  expectSettingsAsBefore();
}

INSTANTIATE_TEST_SUITE_P(Output, FullPipeTmux,
                         testing::Values(std::string(),
                                         std::string("BULLS_AND_COWS_CODESET=UTF-8 ")),
                         [](const testing::TestParamInfo<std::string>& param) {
                           return std::string(param.param.empty() ? "InCodePage866" : "InUtf8");
                         });

// A terminal type without cursor addressing cannot show the game: when the
// game would draw on it, it says so and leaves the terminal alone; with
// both streams redirected it runs as ever.
TEST_F(LifecycleTmux, ATerminalThatCannotMoveTheCursorIsRefused) {
  const std::string refusal =
      "bulls-and-cows: the terminal type \"dumb\" cannot move the cursor, so the game cannot be "
      "shown on it; run it in a full terminal (TERM=xterm, for instance), or redirect both "
      "standard input and standard output\n";
  struct Case {
    const char* streams;
    int status;
    bool refused;
  };
  const Case cases[] = {
      {"", 1, true},
      {" <lines", 1, true},
      {" >out", 1, true},
      {" </dev/null >out", 255, false},  // past the end of its input
  };
  {
    std::ofstream lines(path("lines"), std::ios::binary);
    lines << "0\r\n";
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.streams);
    // Each case writes its status into a file of its own, so that the
    // screen's status line of the case before is never taken for it.
    ::unlink(path("after").c_str());
    ::unlink(path("status").c_str());
    pane_->type("clear; cd " + pane_->dir() + "; stty -g >before; TERM=dumb " +
                support::gameBinary() + c.streams +
                " 2>err; echo status=$? >status; stty -g >after");
    pane_->press("Enter");
    expectSettingsAsBefore();
    EXPECT_EQ(support::fileText(path("status")), "status=" + std::to_string(c.status) + "\n");
    EXPECT_EQ(support::fileText(path("err")), c.refused ? refusal : "");
  }
}

// vt52 knows no CSI: the game draws with its own sequences alone, to the
// last byte of the way out.
TEST_F(LifecycleTmux, Vt52GetsNoCsiByte) {
  const std::string bytes = path("bytes");
  pane_->tmux({"pipe-pane", "-t", "test:main", "cat >>" + bytes});
  pane_->type("stty -g >" + path("before") + "; TERM=vt52 " + support::gameBinary() +
              "; echo status=$?; stty -g >" + path("after"));
  pane_->press("Enter");
  pane_->waitFor(
      [&](const PaneRows&) { return support::fileText(bytes).find("\x1bY") != std::string::npos; });
  pane_->type("12");
  pane_->waitFor(
      [&](const PaneRows&) { return support::fileText(bytes).find("12") != std::string::npos; });
  signalGame(SIGTERM);
  waitForStatus(143);
  expectSettingsAsBefore();
  const std::string sent = support::fileText(bytes);
  EXPECT_EQ(sent.find("\x1b["), std::string::npos) << testing::PrintToString(sent);
}

}  // namespace
