// The bell on the terminal: a key without a meaning at the prompt rings it,
// once, inside the frame that follows.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <string>

#include "support/scripted_terminal.h"

namespace {

using support::Answers;
using support::ScriptedTerminal;

const std::string kRules = "0, 1, 2, 3, 4, 5, 6, 7, 8, 9";

TEST(TerminalBellGame, AKeyWithoutAMeaningRingsTheTerminalsBell) {
  ScriptedTerminal t(Answers::xterm);
  t.start();
  ASSERT_TRUE(t.runUntil([&] { return t.output().find(kRules) != std::string::npos; }));
  t.runFor(ScriptedTerminal::Ms(50));
  const size_t before = t.output().size();
  EXPECT_EQ(t.output().find('\a'), std::string::npos);
  t.type("\x1b[99~");  // a sequence no key of the game means
  ASSERT_TRUE(t.runUntil([&] { return t.output().find('\a', before) != std::string::npos; }));
  t.runFor(ScriptedTerminal::Ms(50));
  EXPECT_EQ(std::count(t.output().begin() + static_cast<long>(before), t.output().end(), '\a'), 1);
  t.signal(SIGTERM);
  EXPECT_EQ(t.waitForExit(), 128 + SIGTERM);
}

}  // namespace
