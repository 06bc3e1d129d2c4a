// Every signal from 1 to SIGRTMAX sent to the game at its prompt in a real
// terminal (a tmux pane): those whose default action ends the process end
// it by that action (status 128 + n) with the terminal put back; a child's
// end, a continue, urgent data, a resize and a signal ignored since the
// game started leave it going. KILL and STOP
// cannot be caught and are left out. The stops (TSTP, TTIN, TTOU) put the
// terminal back, and the game, brought back by fg or a continue, draws its
// screen again and plays on. A game with too few descriptors to watch
// signals with leaves the terminal alone.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <optional>
#include <set>
#include <sstream>
#include <string>

#include "support/process_runner.h"
#include "support/tmux_pane.h"
#include "support/tools.h"

namespace {

using support::hasRowEndingWith;
using support::PaneRows;

class SignalWalkTmux : public testing::Test {
 protected:
  void SetUp() override {
    BC_NEED_TOOL("tmux");
    pane_.emplace();
  }

  std::string path(const std::string& name) const { return pane_->dir() + "/" + name; }

  // Starts the game in a shell of its own (an interactive shell would drop
  // the rest of the line after SIGINT; no core files), with the terminal's
  // settings recorded before and after, and waits for its prompt.
  void startGame() {
    ::unlink(path("after").c_str());
    // The last game's screen is cleared first, so that its prompt is not
    // taken for the new game's.
    pane_->type("clear");
    pane_->press("Enter");
    pane_->waitFor([](const PaneRows& r) { return r[0] == "$" && r[4].empty(); });
    pane_->type("cd " + pane_->dir() + "; stty -g >before; sh -c 'ulimit -c 0; " +
                support::gameBinary() + "; exit $?'; echo status=$?; stty -g >after");
    pane_->press("Enter");
    pane_->waitForRow(5, "?");
  }

  // Sends the signal to the game; whether the game ignored it from its start.
  bool signalGame(int signal) {
    const std::optional<pid_t> pid = support::processInTree(pane_->shellPid(), "bulls-and-cows");
    EXPECT_TRUE(pid.has_value() && *pid > 1) << "the game is not running";
    if (!pid || *pid <= 1) return false;
    game_ = *pid;
    const bool ignored = ignoredAtStart(signal);
    ::kill(*pid, signal);
    return ignored;
  }

  // The game's mask `field` ("SigIgn", "SigBlk") as /proc shows it.
  unsigned long long gameMask(const std::string& field) const {
    const std::string status = support::fileText("/proc/" + std::to_string(game_) + "/status");
    const size_t at = status.find(field + ":");
    return at == std::string::npos ? 0
                                   : std::stoull(status.substr(at + field.size() + 1), nullptr, 16);
  }
  // A signal ignored when the game started stays ignored: the game neither
  // watches (blocks) it nor ends by it. Where the game was started by a
  // program that spawned it with the C library's posix_spawn, 32 and 33
  // are such signals.
  bool ignoredAtStart(int signal) const {
    const unsigned long long bit = 1ULL << (signal - 1);
    return (gameMask("SigIgn") & bit) != 0 && (gameMask("SigBlk") & bit) == 0;
  }

  // The game's state and signal masks, for a failure's message.
  std::string gameSignals() const {
    std::istringstream status(support::fileText("/proc/" + std::to_string(game_) + "/status"));
    std::string shown;
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("State", 0) == 0 || line.rfind("Sig", 0) == 0 || line.rfind("ShdPnd", 0) == 0)
        shown += line + "\n";
    }
    return shown.empty() ? "the game has ended\n" : shown;
  }

  // Waits for the game's status and compares the terminal with before.
  void expectEndedWith(int status) {
    const std::string row = "status=" + std::to_string(status);
    const PaneRows after =
        pane_->waitFor([&](const PaneRows& r) { return hasRowEndingWith(r, row); });
    EXPECT_TRUE(hasRowEndingWith(after, row)) << support::TmuxPane::dump(after) << gameSignals();
    pane_->waitFor([&](const PaneRows&) { return !support::fileText(path("after")).empty(); });
    EXPECT_EQ(support::fileText(path("after")), support::fileText(path("before")))
        << "stty -g before and after";
    EXPECT_TRUE(pane_->cursor().visible);
  }

  // The terminal's settings as `stty -g` shows them, read from outside.
  std::string settingsNow() const {
    return support::runShell("stty -g -F " + paneTerminal()).output;
  }
  std::string paneTerminal() const {
    std::string tty = pane_->tmux({"display-message", "-p", "-t", "test:main", "#{pane_tty}"});
    while (!tty.empty() && tty.back() == '\n') tty.pop_back();
    return tty;
  }
  // The pane's cursor-key and keypad application modes, "1" each when on.
  std::string keypadModes() const {
    std::string modes = pane_->tmux(
        {"display-message", "-p", "-t", "test:main", "#{keypad_cursor_flag}#{keypad_flag}"});
    while (!modes.empty() && modes.back() == '\n') modes.pop_back();
    return modes;
  }

  std::optional<support::TmuxPane> pane_;
  pid_t game_ = 0;  // the game last signalled
};

bool hasRowWith(const PaneRows& rows, const std::string& text) {
  for (const std::string& row : rows) {
    if (row.find(text) != std::string::npos) return true;
  }
  return false;
}

TEST_F(SignalWalkTmux, EverySignalThatEndsTheGamePutsTheTerminalBack) {
  const std::set<int> leftOut = {SIGKILL, SIGSTOP, SIGTSTP, SIGTTIN, SIGTTOU};
  const std::set<int> goOn = {SIGCHLD, SIGCONT, SIGURG, SIGWINCH};
  for (int signal = 1; signal <= SIGRTMAX; ++signal) {
    if (leftOut.count(signal) != 0) continue;
    SCOPED_TRACE("signal " + std::to_string(signal));
    startGame();
    const bool ignored = signalGame(signal);
    if (goOn.count(signal) != 0 || ignored) {
      // The game answers the next line and ends well.
      pane_->type("0");
      pane_->press("Enter");
      pane_->waitForRow(6, "Вы сдаётесь");
      pane_->press("Space");  // left for the shell: a blank before its next line
      expectEndedWith(0);
    } else {
      expectEndedWith(128 + signal);
    }
    if (HasFailure()) break;  // one signal's failure shown, not a cascade
  }
}

// A stop from outside, in three ways, each brought back by the shell's fg:
// the game alone in its job; under sh -c, the whole job stopped; under
// sh -c, the game alone stopped, which stops its whole job, so that the
// shell learns of it (a stop of the game alone would leave sh waiting and
// the shell without its terminal), and something else writes to the
// terminal meanwhile. While it is stopped the terminal's settings are the
// shell's again, the cursor is shown and the keypad is back in its normal
// mode. Once back, the game draws its whole screen again (over what the
// shell or anyone wrote meanwhile), the keypad mode on again, and the line
// typed before the stop is still there.
TEST_F(SignalWalkTmux, EachStopPutsTheTerminalBackAndTheGamePlaysOnAfterIt) {
  struct Way {
    const char* what;
    bool wrapped;      // under sh -c
    bool wholeJob;     // the signal sent to the job's process group
    bool writtenOver;  // something else writes to the terminal meanwhile
  };
  const Way ways[] = {
      {"alone in its job", false, false, false},
      {"under sh -c, the whole job stopped", true, true, false},
      {"under sh -c, the game alone stopped, written over", true, false, true},
  };
  for (const Way& way : ways) {
    for (const int signal : {SIGTSTP, SIGTTIN, SIGTTOU}) {
      SCOPED_TRACE(std::string(way.what) + ", signal " + std::to_string(signal));
      ::unlink(path("after").c_str());
      pane_->type("clear");
      pane_->press("Enter");
      pane_->waitFor([](const PaneRows& r) { return r[0] == "$" && r[4].empty(); });
      const std::string game =
          way.wrapped ? "sh -c '" + support::gameBinary() + "; exit $?'" : support::gameBinary();
      pane_->type("cd " + pane_->dir() + "; stty -g >before; " + game);
      pane_->press("Enter");
      pane_->waitForRow(5, "?");
      pane_->type("12");
      pane_->waitForRow(5, "? 12");
      EXPECT_EQ(keypadModes(), "11");

      signalGame(signal);
      if (way.wholeJob) ::kill(-::getpgid(game_), signal);
      pane_->waitFor([&](const PaneRows& r) {
        return support::processStopped(game_) && hasRowWith(r, "Stopped");
      });
      ASSERT_TRUE(support::processStopped(game_)) << gameSignals();
      EXPECT_EQ(settingsNow(), support::fileText(path("before"))) << "stty -g while stopped";
      EXPECT_TRUE(pane_->cursor().visible);
      EXPECT_EQ(keypadModes(), "00");

      if (way.writtenOver) {
        const int tty = ::open(paneTerminal().c_str(), O_WRONLY | O_NOCTTY);
        ASSERT_GE(tty, 0);
        EXPECT_EQ(::write(tty, "\r\n\r\nwritten meanwhile", 21), 21);
        ::close(tty);
        pane_->waitFor([](const PaneRows& r) { return hasRowWith(r, "written meanwhile"); });
      }
      pane_->type("fg");
      pane_->press("Enter");
      const PaneRows repainted = pane_->waitFor([](const PaneRows& r) {
        return r[0].find("Быки и коровы") != std::string::npos && r[4] == "? 12" && r[5].empty() &&
               r[6].empty() && r[7].empty();
      });
      EXPECT_EQ(repainted[4], "? 12") << support::TmuxPane::dump(repainted) << gameSignals();
      EXPECT_EQ(repainted[6], "");
      EXPECT_EQ(pane_->cursor().at, (console::Position{5, 5}));
      EXPECT_EQ(keypadModes(), "11");

      pane_->press("BSpace");
      pane_->press("BSpace");
      pane_->type("0");
      pane_->press("Enter");
      pane_->waitForRow(6, "Вы сдаётесь");
      pane_->press("Space");  // left for the shell: a blank before its next line
      pane_->waitForRow(7, "$");
      pane_->type("echo status=$?; stty -g >after");
      pane_->press("Enter");
      expectEndedWith(0);
      if (HasFailure()) return;  // one case's failure shown, not a cascade
    }
  }
}

// With too few descriptors allowed to make the signal descriptor or the
// waiter's set, the game does not start on the terminal: one line, status 1,
// the terminal as it was.
TEST_F(SignalWalkTmux, NoDescriptorToWatchSignalsWithLeavesTheTerminalAlone) {
  // The undefined-behaviour sanitizer opens a pipe to check an object's
  // type; with no descriptor left it reports every such check as a fault.
  if (support::sanitizedGame()) {
    GTEST_SKIP() << "the sanitizers need descriptors of their own";
  }
  for (const int limit : {4, 5}) {
    SCOPED_TRACE("ulimit -n " + std::to_string(limit));
    ::unlink(path("after").c_str());
    pane_->type("clear; cd " + pane_->dir() + "; stty -g >before; (ulimit -n " +
                std::to_string(limit) + "; exec " + support::gameBinary() +
                ") 2>errors; echo status=$?; stty -g >after");
    pane_->press("Enter");
    expectEndedWith(1);
    EXPECT_EQ(support::fileText(path("errors")),
              "bulls-and-cows: the terminal's signals cannot be watched: Too many open files\n");
  }
}

}  // namespace
