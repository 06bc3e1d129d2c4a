// The cursor's shape on terminals that draw DECSCUSR though their entries
// have no Ss: underline at the prompt, block in insert mode, the terminal's
// own shape (DECSCUSR 0, as they have no Se) on the way out.

#include <gtest/gtest.h>

#include <string>

#include "support/scripted_terminal.h"
#include "support/tools.h"

namespace {

using support::Answers;
using support::ScriptedTerminal;

const std::string kRules = "0, 1, 2, 3, 4, 5, 6, 7, 8, 9";
const std::string kUnderline = "\x1b[4 q";
const std::string kBlock = "\x1b[2 q";
const std::string kOwnShape = "\x1b[0 q";
const std::string kInsert = "\x1b[2~";

TEST(CursorShapeGame, ShapesWithoutSsForRxvtUnicodeAndMlterm) {
  const struct {
    const char* term;
    const char* package;
  } entries[] = {{"rxvt-unicode-256color", "ncurses-base"}, {"mlterm", "ncurses-term"}};
  for (const auto& entry : entries) {
    SCOPED_TRACE(entry.term);
    BC_NEED_TERMINFO_ENTRY(entry.term, entry.package);
    ScriptedTerminal t(Answers::xterm);
    t.start(entry.term);
    ASSERT_TRUE(seen(t, kRules, 0));
    ASSERT_TRUE(seen(t, kUnderline, t.output().find(kRules))) << "underline at the prompt";
    const size_t beforeInsert = t.output().size();
    t.type(kInsert);
    ASSERT_TRUE(seen(t, kBlock, beforeInsert)) << "block in insert mode";
    const size_t beforeEnd = t.output().size();
    t.type("0\r");
    ASSERT_TRUE(seen(t, "Вы сдаётесь", beforeEnd));
    t.runFor(ScriptedTerminal::Ms(100));
    t.type("q");
    EXPECT_EQ(t.waitForExit(), 0);
    const std::string& out = t.output();
    const size_t own = out.rfind(kOwnShape);
    ASSERT_NE(own, std::string::npos) << "the terminal's own shape at the end";
    EXPECT_GT(own, beforeEnd);
    EXPECT_TRUE(out.rfind(kUnderline) < own && out.rfind(kBlock) < own)
        << "no other shape after it";
  }
}

}  // namespace
