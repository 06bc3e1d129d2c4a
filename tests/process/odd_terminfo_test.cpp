// The game on terminals whose entries carry strings that take a parameter
// as a string, or three seconds of padding: it starts and plays without a
// crash and without sleeping on the padding, or, where the entry cannot
// move the cursor at all, refuses to start and leaves the terminal alone.

#include <gtest/gtest.h>

#include <string>

#include "support/odd_terminfo.h"
#include "support/scripted_terminal.h"
#include "support/tools.h"

namespace {

using support::Answers;
using support::OddTerminfo;
using support::ScriptedTerminal;
using Ms = ScriptedTerminal::Ms;

const std::string kRules = "0, 1, 2, 3, 4, 5, 6, 7, 8, 9";

// Far less than the first frame would take if each cursor move slept its
// three seconds, far more than a game needs.
constexpr Ms kGenerous{2500};

TEST(OddTerminfoGame, PlaysWithoutCrashOrSleep) {
  BC_NEED_TOOL("tic");
  const OddTerminfo entries;
  const support::TerminfoFolder folder(entries.path());
  for (const char* term :
       {OddTerminfo::kStringShape, OddTerminfo::kStringColours, OddTerminfo::kPadded}) {
    SCOPED_TRACE(term);
    ScriptedTerminal t(Answers::xterm);
    t.start(term);
    ASSERT_TRUE(t.runUntil([&] { return t.output().find(kRules) != std::string::npos; }, kGenerous))
        << "the first frame";
    t.type("1234\r");
    ASSERT_TRUE(
        t.runUntil([&] { return t.output().find("Быки:") != std::string::npos; }, kGenerous));
    t.type("0\r");
    ASSERT_TRUE(
        t.runUntil([&] { return t.output().find("Вы сдаётесь") != std::string::npos; }, kGenerous));
    t.runFor(Ms(100));
    t.type("q");
    EXPECT_EQ(t.waitForExit(kGenerous), 0);
    EXPECT_EQ(t.output().find("$<"), std::string::npos) << "padding sent as it is";
  }
}

TEST(OddTerminfoGame, AMoveThatTakesStringsIsNoMove) {
  BC_NEED_TOOL("tic");
  const OddTerminfo entries;
  const support::TerminfoFolder folder(entries.path());
  ScriptedTerminal t(Answers::xterm);
  t.start(OddTerminfo::kStringMove);
  EXPECT_EQ(t.waitForExit(kGenerous), 1);
  // The refusal goes to standard error; the terminal is left as it was.
  t.runFor(Ms(50));
  EXPECT_EQ(t.output(), "");
}

}  // namespace
