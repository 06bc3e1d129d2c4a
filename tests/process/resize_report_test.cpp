// A resize on a terminal that answers like xterm, after a delay: the game
// asks where the cursor went (CSI 6 n, then home and CSI 6 n again, with
// CSI c as the fence) and sends nothing more until the reports are read,
// the fence comes without them, or
// the time its answers take has passed; keys typed meanwhile wait and reach
// the line after it. The frame then drawn rows from where the report says.

#include <gtest/gtest.h>

#include <string>

#include "support/scripted_terminal.h"

namespace {

using support::Answers;
using support::ScriptedTerminal;
using Ms = ScriptedTerminal::Ms;

struct HoldCase {
  const char* name;
  Ms answerDelay;
  std::string report;  // the answer to CSI 6 n; none when empty
  std::string home;    // the answer to it at the home cell
  Ms quietFor;         // no byte after the query for this long
  Ms repaintedBy;      // the repaint has come by then
};

// The fence's limit is three times the round trip of the first query, and
// at least 300 ms: without answers it is 300 ms.
const HoldCase kCases[] = {
    {"the reports read", Ms(150), "\x1b[22;3R", "\x1b[1;1R", Ms(100), Ms(450)},
    {"reports counted from 0", Ms(150), "\x1b[21;2R", "\x1b[0;0R", Ms(100), Ms(450)},
    {"the fence without a report", Ms(150), "", "", Ms(100), Ms(450)},
    {"no answer within the limit", Ms(1500), "", "", Ms(200), Ms(900)},
};

TEST(ResizeReportGame, TheFrameWaitsForTheReportItsFenceOrItsLimit) {
  for (const HoldCase& c : kCases) {
    SCOPED_TRACE(c.name);
    ScriptedTerminal t(Answers::xterm);
    t.start();
    ASSERT_TRUE(t.runUntilEvents(2));  // the keyboard protocol's query, answered at once
    t.runFor(Ms(300));
    t.delayAnswers(c.answerDelay);
    t.reportPosition(c.report, c.home);
    t.resize(80, 22);
    ASSERT_TRUE(t.runUntil([&] { return t.events().size() == 5; })) << "no query after the resize";
    EXPECT_EQ(t.events()[2], "6n");
    EXPECT_EQ(t.events()[3], "6n");
    EXPECT_EQ(t.events()[4], "c");
    const std::string query = "\x1b[6n\x1b[H\x1b[6n\x1b[c";
    const size_t asked = t.output().rfind(query);
    ASSERT_NE(asked, std::string::npos);
    const size_t held = asked + query.size();
    t.type("12");
    t.runFor(c.quietFor);
    EXPECT_EQ(t.output().substr(held), "") << "a frame while the report is owed";
    t.runFor(c.repaintedBy - c.quietFor);
    EXPECT_NE(t.output().find("? 12", held), std::string::npos)
        << "no repaint with the keys typed meanwhile";
  }
}

}  // namespace
