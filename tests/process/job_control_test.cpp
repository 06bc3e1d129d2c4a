// The game under a job-control shell of the tests' own (scripted_terminal.h)
// that takes the terminal back at a stop and reads what arrives meanwhile:
// a stop sent to the game alone stops its whole job; a stopped job that is
// killed ends at once; a stopped job whose group is orphaned, and a running
// game whose wrapper is killed, end as a hang-up ends them. Each leaves the
// shell its settings and nothing to read, and writes nothing once it is off
// the terminal.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/pty.h"
#include "support/scripted_terminal.h"
#include "support/tmux_pane.h"
#include "support/tools.h"

namespace {

using support::Answers;
using support::ScriptedTerminal;
using Ms = std::chrono::milliseconds;

const std::string kGame = "\"$BC_BINARY\"";

// One run: the terminal, the shell's folder, and the output's length at
// the moment the game had to leave the terminal alone for good, when it had.
struct JobRun {
  ScriptedTerminal& t;
  std::string dir;
  std::optional<size_t> mark;
  bool stopped = false;  // the job was stopped once

  std::string file(const std::string& name) const { return support::fileText(dir + "/" + name); }
  pid_t job() const { return static_cast<pid_t>(std::stoi(file("job"))); }
  pid_t game() const {
    return support::processInTree(t.processId(), "bulls-and-cows").value_or(-1);
  }
  bool stopSeen() {
    return t.runUntil([&] { return !file("stops").empty(); }, Ms(3000));
  }
  std::string writtenSinceMark() const { return mark ? t.output().substr(*mark) : ""; }
};

void stopTheJob(JobRun& run, bool gameAlone) {
  const pid_t game = run.game();
  ASSERT_GT(game, 1);
  ASSERT_EQ(gameAlone ? ::kill(game, SIGTSTP) : ::kill(-run.job(), SIGTSTP), 0);
  ASSERT_TRUE(run.stopSeen()) << "the shell never saw the job stop";
  run.stopped = true;
  run.t.runFor(Ms(100));
  run.mark = run.t.output().size();
}

// Whether the process has ended: gone, or a zombie not yet reaped.
bool ended(pid_t pid) {
  const std::string stat = support::fileText("/proc/" + std::to_string(pid) + "/stat");
  const size_t close = stat.rfind(')');
  return close == std::string::npos || stat.compare(close + 2, 1, "Z") == 0;
}

// The game ends at its continue, while the shell still has the terminal
// (it reads for 1.5 s from the stop on): not later, at a second stop's fg.
void killStopped(JobRun& run, int signal) {
  const pid_t game = run.game();
  stopTheJob(run, false);
  ASSERT_EQ(::kill(-run.job(), signal), 0);
  ASSERT_EQ(::kill(-run.job(), SIGCONT), 0);
  EXPECT_TRUE(run.t.runUntil([&] { return ended(game); }, Ms(1000)))
      << "the game lived on while the shell had the terminal";
}

struct JobCase {
  const char* what;
  std::string command;  // for sh -c
  bool readAfterEnd;
  std::function<void(JobRun&)> act;
  int status;  // the game's
  std::string readByTheShell;
  std::string leftQueued;
};

const JobCase kCases[] = {
    {"a stop to the game alone under sh -c: its job stops, fg brings it back", kGame + "; true",
     false,
     [](JobRun& run) {
       stopTheJob(run, true);
       run.t.runFor(Ms(1000));  // the shell reads for 1.5 s
       EXPECT_EQ(run.writtenSinceMark(), "") << "written while stopped";
       ASSERT_TRUE(run.t.runUntil([&] { return run.t.output().size() > *run.mark; }))
           << "no repaint after fg";
       run.mark.reset();  // the game is back on the terminal
       run.t.type("\b\b0\r");
       ASSERT_TRUE(
           run.t.runUntil([&] { return run.t.output().find("Вы сдаётесь") != std::string::npos; }));
       run.t.runFor(Ms(400));
       run.t.type(" ");
     },
     0, "", " "},
    {"SIGTERM, then SIGCONT, to the stopped job", "exec " + kGame, false,
     [](JobRun& run) { killStopped(run, SIGTERM); }, 128 + SIGTERM, "", ""},
    {"SIGHUP, then SIGCONT, to the stopped job", "exec " + kGame, false,
     [](JobRun& run) { killStopped(run, SIGHUP); }, 128 + SIGHUP, "", ""},
    {"a stopped job orphaned: its wrapper killed", kGame + "; true", false,
     [](JobRun& run) {
       stopTheJob(run, false);
       ASSERT_EQ(::kill(run.job(), SIGKILL), 0);
     },
     128 + SIGHUP, "", ""},
    {"a running game whose wrapper is killed, then a key at the shell", kGame + "; true", true,
     [](JobRun& run) {
       run.mark = run.t.output().size();
       ASSERT_EQ(::kill(run.job(), SIGKILL), 0);
       run.t.runFor(Ms(200));  // the shell takes the terminal back, and reads from 0.5 s on
       run.t.type("k");
     },
     128 + SIGHUP, "k", ""},
};

TEST(JobControl, EachStopAndKillLeavesTheShellItsTerminal) {
  for (const JobCase& c : kCases) {
    SCOPED_TRACE(c.what);
    char dir[] = "/tmp/bc-jobs-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    {
      ScriptedTerminal t(Answers::xterm);
      JobRun run{t, dir, std::nullopt, false};
      t.startJob({"sh", "-c", c.command}, dir, c.readAfterEnd);
      ASSERT_TRUE(t.runUntilEvents(2));
      ASSERT_TRUE(t.runUntil([&] { return t.output().find("? ") != std::string::npos; }));
      t.type("12");
      ASSERT_TRUE(t.runUntilAllRead());
      t.runFor(Ms(100));
      const pid_t game = run.game();
      c.act(run);
      const int shell = t.waitForExit(Ms(8000));
      EXPECT_GE(shell, 0) << "the shell did not end";
      // A wrapper that outlived the game reaped it, and ended with its status.
      const int status = support::endedStatus(dir, game);
      EXPECT_EQ(status >= 0 ? status : shell, c.status);
      EXPECT_EQ(run.writtenSinceMark(), "");
      EXPECT_TRUE(support::sameSettings(t.settingsNow(), t.settingsAtStart()));
      EXPECT_EQ(run.file("shell-read") + run.file("read-after-end"), c.readByTheShell);
      // A killed job ends at its continue instead of stopping once more.
      const std::string stops = run.file("stops");
      EXPECT_EQ(std::count(stops.begin(), stops.end(), '\n'), run.stopped ? 1 : 0) << stops;
      EXPECT_EQ(t.queuedForTheShell(), c.leftQueued);
    }
    std::filesystem::remove_all(dir);
    if (HasFailure()) return;
  }
}

// A stop that comes while the start-up queries' answers are still on their
// way (a slow link, 150 ms): the game reads them before the shell takes the
// terminal, so that the shell reads nothing, and fg brings the game back.
TEST(JobControl, AStopBeforeTheStartUpAnswersLeavesThemToTheGame) {
  char dir[] = "/tmp/bc-jobs-XXXXXX";
  ASSERT_NE(::mkdtemp(dir), nullptr);
  {
    ScriptedTerminal t(Answers::xterm);
    JobRun run{t, dir, std::nullopt, false};
    t.delayAnswers(Ms(150));
    t.startUnderShell(false, dir);
    ASSERT_TRUE(t.runUntilEvents(2));
    ASSERT_EQ(::kill(-run.job(), SIGTSTP), 0);
    ASSERT_TRUE(run.stopSeen());
    const size_t atStop = t.output().size();
    // The shell reads for 1.5 s, then brings the job back.
    ASSERT_TRUE(t.runUntil([&] { return t.output().size() > atStop; }, Ms(4000)))
        << "no repaint after fg";
    EXPECT_EQ(run.file("shell-read"), "") << "the shell read an answer";
    t.type("0\r");
    ASSERT_TRUE(t.runUntil([&] { return t.output().find("Вы сдаётесь") != std::string::npos; }));
    t.runFor(Ms(400));
    t.type(" ");
    EXPECT_EQ(t.waitForExit(), 0);
    EXPECT_EQ(t.queuedForTheShell(), " ");
  }
  std::filesystem::remove_all(dir);
}

// An interactive bash as the job: `bulls-and-cows &` stops before it
// touches the terminal; the first exit only warns of the stopped job, the
// second ends bash, which sends its stopped job SIGTERM and SIGCONT; the
// game ends without a byte to the terminal: the outer shell gets its
// settings and nothing to read.
TEST(JobControl, AStoppedGameLeftBehindByAnExitingBashTouchesNothing) {
  BC_NEED_TOOL("bash");
  char dir[] = "/tmp/bc-jobs-XXXXXX";
  ASSERT_NE(::mkdtemp(dir), nullptr);
  {
    const std::string inputrc = std::string(dir) + "/inputrc";
    { std::ofstream(inputrc) << "set enable-bracketed-paste off\n"; }
    ScriptedTerminal t(Answers::xterm);
    JobRun run{t, dir, std::nullopt, false};
    t.startJob(
        {"sh", "-c", "INPUTRC='" + inputrc + "' PS1='$ ' exec bash --norc --noprofile -i 2>&1"},
        dir, true);
    const auto seen = [&](const std::string& text) {
      return t.runUntil([&] { return t.output().find(text) != std::string::npos; });
    };
    ASSERT_TRUE(seen("$ "));
    t.type(kGame + " &\r");
    t.runFor(Ms(500));
    t.type("\r");  // bash tells of the stop before its next prompt
    ASSERT_TRUE(seen("Stopped"));
    const pid_t game = run.game();
    ASSERT_GT(game, 1);
    t.type("exit\r");
    ASSERT_TRUE(seen("There are stopped jobs")) << testing::PrintToString(t.output());
    t.runFor(Ms(200));
    run.mark = t.output().size();
    t.type("exit\r");
    EXPECT_GE(t.waitForExit(Ms(8000)), 0) << "the shell did not end";
    const int status = support::endedStatus(dir, game);
    // bash ends its stopped jobs with SIGTERM and SIGCONT as it exits.
    EXPECT_EQ(status, 128 + SIGTERM);
    EXPECT_EQ(run.writtenSinceMark().find('\x1b'), std::string::npos)
        << testing::PrintToString(run.writtenSinceMark());
    EXPECT_TRUE(support::sameSettings(t.settingsNow(), t.settingsAtStart()));
    EXPECT_EQ(run.file("read-after-end"), "");
    EXPECT_EQ(t.queuedForTheShell(), "");
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
