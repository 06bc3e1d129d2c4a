// An allocation that fails at any point of a short game, from the first one
// on (a preload makes the Nth call of malloc fail): the game either gets
// past it or ends in order, with one line on standard error and status 1,
// the terminal's settings put back and no answer of the terminal left for
// the shell.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/process_runner.h"
#include "support/scripted_terminal.h"
#include "support/tmux_pane.h"
#include "support/tools.h"

namespace {

using support::Answers;
using support::ScriptedTerminal;
using Ms = ScriptedTerminal::Ms;

struct Ending {
  int status = -1;
  std::string errors;
  std::string left;  // queued for the shell
  size_t written = 0;
  bool settingsBack = false;
};

// Plays to the end where the game gets that far: the prompt, 0 to give up,
// a key for the final wait.
Ending play(const std::string& dir, long failAt) {
  ScriptedTerminal t(Answers::xterm);
  t.addEnvironment("LD_PRELOAD=" + support::failAllocationPreload());
  t.addEnvironment("BC_FAIL_ALLOCATION=" + std::to_string(failAt));
  t.addEnvironment("BC_COUNT_ALLOCATIONS=" + dir + "/count");
  t.errorsTo(dir + "/errors");
  t.start();
  const auto seen = [&](const char* text) {
    return t.runUntil([&] { return !t.running() || t.output().find(text) != std::string::npos; });
  };
  if (seen("? ") && t.running()) t.type("0\r");
  if (seen("Вы сдаётесь") && t.running()) {
    t.runFor(Ms(400));
    t.type(" ");
  }
  Ending ending;
  ending.status = t.waitForExit();
  t.runFor(Ms(50));  // an answer the game did not wait for arrives all the same
  ending.errors = support::fileText(dir + "/errors");
  ending.settingsBack = support::sameSettings(t.settingsNow(), t.settingsAtStart());
  ending.left = t.queuedForTheShell();  // which changes the settings to read
  ending.written = t.output().size();
  return ending;
}

TEST(AllocationFailure, AtAnyPointEndsInOrderOrIsGotPast) {
  if (support::sanitizedGame()) GTEST_SKIP() << "the sanitizers have an allocator of their own";
  char dir[] = "/tmp/bc-alloc-XXXXXX";
  ASSERT_NE(::mkdtemp(dir), nullptr);
  const Ending whole = play(dir, -1);
  ASSERT_EQ(whole.status, 0);
  const long count = std::stol(support::fileText(std::string(dir) + "/count"));
  ASSERT_GT(count, 10);
  int inOrder = 0;
  // Every allocation, one by one: a fault may hide behind a single one.
  for (long n = 1; n <= count; ++n) {
    SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(count) + " fails");
    const Ending e = play(dir, n);
    EXPECT_TRUE(e.settingsBack);
    // Keys the test typed may be left, never an answer of the terminal.
    EXPECT_EQ(e.left.find('\x1b'), std::string::npos) << testing::PrintToString(e.left);
    if (e.status == 0) {
      EXPECT_EQ(e.errors, "");
      continue;
    }
    const bool ours = e.status == 1 && e.errors == "bulls-and-cows: out of memory\n";
    if (ours && e.written > 0) ++inOrder;
    // The terminal's description is read, before the terminal is touched,
    // by the terminfo library, which ends the program its own way (exit 1
    // with a line of its own, or a fault) when its memory runs out.
    if (!ours) {
      EXPECT_EQ(e.written, 0u) << e.status << ": " << e.errors;
    }
  }
  EXPECT_GT(inOrder, 0) << "no failure came after the terminal was touched";
  std::filesystem::remove_all(dir);
}

}  // namespace
