// The cursor's shape on terminals that draw DECSCUSR: underline at the
// prompt, block in insert mode, and on the way out the style the player had:
// the one the terminal reported when asked at start, else the entry's Se,
// else the steady block rxvt-unicode and mlterm start with. A terminal whose
// shapes the game does not set is not asked.

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>

#include "support/scripted_terminal.h"
#include "support/tmux_pane.h"
#include "support/tools.h"

namespace {

using support::Answers;
using support::ScriptedTerminal;

const std::string kRules = "0, 1, 2, 3, 4, 5, 6, 7, 8, 9";
const std::string kUnderline = "\x1b[4 q";
const std::string kBlock = "\x1b[2 q";
const std::string kInsert = "\x1b[2~";

TEST(CursorShapeGame, ShapesInPlayAndThePlayersStyleBackAtTheEnd) {
  const struct {
    const char* name;
    const char* term;
    const char* package;
    std::string report;  // the terminal's answer to the request; none when empty
    std::string putBack;
  } entries[] = {
      {"no report, no Se: its start shape", "rxvt-unicode-256color", "ncurses-base", "", kBlock},
      {"reported", "mlterm", "ncurses-term", "\x1bP1$r3 q\x1b\\", "\x1b[3 q"},
      {"reported with the other digit", "xterm-256color", "ncurses-base", "\x1bP0$r1 q\x1b\\",
       "\x1b[1 q"},
      {"nothing reported: the entry's Se", "xterm-256color", "ncurses-base", "\x1bP0$r\x1b\\",
       kBlock},
  };
  for (const auto& entry : entries) {
    SCOPED_TRACE(entry.name);
    BC_NEED_TERMINFO_ENTRY(entry.term, entry.package);
    ScriptedTerminal t(Answers::xterm);
    t.answerCursorStyle(entry.report);
    t.start(entry.term);
    ASSERT_TRUE(seen(t, kRules, 0));
    EXPECT_EQ(t.styleRequests(), 1);
    ASSERT_TRUE(seen(t, kUnderline, t.output().find(kRules))) << "underline at the prompt";
    const size_t beforeInsert = t.output().size();
    t.type(kInsert);
    ASSERT_TRUE(seen(t, kBlock, beforeInsert)) << "block in insert mode";
    const size_t beforeEnd = t.output().size();
    // A report read as keys would have gone into the line before the 0.
    t.type("0\r");
    ASSERT_TRUE(seen(t, "Вы сдаётесь", beforeEnd));
    t.runFor(ScriptedTerminal::Ms(100));
    t.type("q");
    EXPECT_EQ(t.waitForExit(), 0);
    const std::string& out = t.output();
    const size_t back = out.rfind(entry.putBack);
    ASSERT_NE(back, std::string::npos) << "the player's style at the end";
    EXPECT_GT(back, beforeEnd);
    EXPECT_EQ(out.find(" q", back + entry.putBack.size()), std::string::npos)
        << "no other shape after it";
  }
}

// A stop under a job-control shell puts the reported style back and leaves
// the shell nothing to read; at fg the game comes back and puts it back
// again at its end.
TEST(CursorShapeGame, AStopPutsTheReportedStyleBackAndLeavesTheShellNothing) {
  const std::string kReported = "\x1b[3 q";
  char dir[] = "/tmp/bc-shell-XXXXXX";
  ASSERT_NE(::mkdtemp(dir), nullptr);
  const std::string folder = dir;
  {
    ScriptedTerminal t(Answers::xterm);
    t.answerCursorStyle("\x1bP1$r3 q\x1b\\");
    t.startUnderShell(false, folder);
    ASSERT_TRUE(seen(t, kUnderline, 0));
    t.runFor(ScriptedTerminal::Ms(300));
    ASSERT_TRUE(t.runUntilAllRead());
    const std::string job = support::fileText(folder + "/job");
    ASSERT_FALSE(job.empty());
    const size_t before = t.output().size();
    ASSERT_EQ(::kill(-std::stoi(job), SIGTSTP), 0);
    ASSERT_TRUE(seen(t, kReported, before)) << "at the stop";
    // The shell reads for 1.5 s, then continues the job.
    ASSERT_TRUE(seen(t, kUnderline, t.output().find(kReported, before))) << "back at the prompt";
    EXPECT_EQ(support::fileText(folder + "/shell-read"), "") << "the shell read something";
    t.type("0\r");
    ASSERT_TRUE(seen(t, "Вы сдаётесь", before));
    t.runFor(ScriptedTerminal::Ms(300));
    t.type("q");
    EXPECT_EQ(t.waitForExit(), 0);
    EXPECT_NE(t.output().find(kReported, t.output().rfind("Вы сдаётесь")), std::string::npos)
        << "at the end";
    EXPECT_EQ(t.queuedForTheShell(), "q");
  }
  std::filesystem::remove_all(folder);
}

// A report that comes after the last frame (a slow link; the give-up is
// typed before it arrives) is read before the final wait, ends nothing, and
// its style is put back on the way out; the shell gets only its key.
TEST(CursorShapeGame, AReportThatComesAfterTheLastFrameIsNoKey) {
  ScriptedTerminal t(Answers::xterm);
  t.answerCursorStyle("\x1bP1$r3 q\x1b\\");
  t.delayAnswers(ScriptedTerminal::Ms(200));
  t.start("xterm-256color");
  ASSERT_TRUE(seen(t, kRules, 0));
  t.type("0\r");
  ASSERT_TRUE(seen(t, "Вы сдаётесь", 0));
  const size_t end = t.output().find("Вы сдаётесь");
  EXPECT_EQ(t.output().find("\x1b[3 q", end), std::string::npos) << "before the report";
  t.runFor(ScriptedTerminal::Ms(600));  // past the report
  EXPECT_TRUE(t.running()) << "the report ended the final wait";
  t.type("q");
  EXPECT_EQ(t.waitForExit(), 0);
  EXPECT_NE(t.output().find("\x1b[3 q", end), std::string::npos) << "the reported style";
  EXPECT_EQ(t.queuedForTheShell(), "q");
}

TEST(CursorShapeGame, ATerminalWithoutShapesIsNotAskedForItsStyle) {
  BC_NEED_TERMINFO_ENTRY("screen", "ncurses-base");
  ScriptedTerminal t(Answers::xterm);
  t.start("screen");
  ASSERT_TRUE(seen(t, kRules, 0));
  t.type("0\r");
  ASSERT_TRUE(seen(t, "Вы сдаётесь", 0));
  t.runFor(ScriptedTerminal::Ms(100));
  t.type("q");
  EXPECT_EQ(t.waitForExit(), 0);
  EXPECT_EQ(t.styleRequests(), 0);
  EXPECT_EQ(t.output().find(" q"), std::string::npos);
}

}  // namespace
