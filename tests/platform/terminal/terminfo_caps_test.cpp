/*
 * Checks the capability strings that TermCaps::load gives for a terminal type against exact
 * expected bytes. The first and third tests are tables: each row names a terminal, loads it afresh
 * and runs a small reader function that turns one capability into a string to compare. The second
 * test separates the two sources, a terminfo entry and the built-in xterm set, through
 * fromTerminfo and canAddressCursor. The third needs entries compiled for the test, so its tool
 * check and folder setup come before any load. The last looks up a key sequence in the linux
 * entry.
 */
#include "platform/terminal/terminfo_caps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "support/odd_terminfo.h"
#include "support/tools.h"

namespace {

using platform::TermCaps;

// What a terminal type's capabilities give: each case reads one string (a
// capability expanded with its parameters, or taken as it is).
TEST(TermCaps, EachTerminalGetsItsOwnEntrysStrings) {
  struct Case {
    const char* term;  // null: TERM unset
    const char* what;
    std::function<std::string(const TermCaps&)> read;
    std::string expected;
  };
  // Row and column count from 0, and each entry makes its own bytes of them. For 23,79 vt52 sends
  // 23+32=55 and 79+32=111, the characters "7" and "o", while the xterm set adds 1 to each and
  // gives 24;80.
  const auto moveTo = [](int row, int column) {
    return [=](const TermCaps& c) { return c.expand(c.moveTo, row, column); };
  };
  // Where cursorShape is empty, as for vt52, the expected expansion is an empty string, so one
  // reader serves terminals with and without shapes.
  const auto shape = [](int n) {
    return [=](const TermCaps& c) { return c.expand(c.cursorShape, n); };
  };
  // Colours from 8 up are the bright ones, numbered from 90: 9 gives 91 and 11 gives 93.
  const auto foreground = [](int n) {
    return [=](const TermCaps& c) { return c.expand(c.foreground, n); };
  };
  // An empty cursorShapeReset selects shape 0 of cursorShape, which is how xterm-kitty comes to
  // "\x1b[0 q". rxvt-unicode expects "\x1b[2 q", so its reset string must be filled although its
  // entry has no Se.
  const auto putBack = [](const TermCaps& c) {
    return c.cursorShapeReset.empty() ? c.expand(c.cursorShape, 0) : c.cursorShapeReset;
  };
  // The flag becomes a word so that it fits the table's string comparison.
  const auto wrapping = [](const TermCaps& c) {
    return std::string(c.wrapsAtLastColumn ? "at once" : "pending");
  };
  const Case cases[] = {
      // vt52 adds 32 to each coordinate and sends it as a character.
      {"vt52", "cup home", moveTo(0, 0), "\x1bY  "},
      {"vt52", "cup 24,80", moveTo(23, 79), "\x1bY7o"},
      {"vt52", "no Ss and not xterm", shape(4), ""},
      {"vt52", "no sgr0", [](const TermCaps& c) { return c.resetAttributes; }, ""},
      {"vt52", "no setaf", foreground(1), ""},
      {"vt52", "no civis", [](const TermCaps& c) { return c.hideCursor; }, ""},
      // vt100's cup carries padding, which tputs takes out.
      {"vt100", "cup without padding", moveTo(4, 9), "\x1b[5;10H"},
      {"linux", "no Ss", shape(2), ""},
      {"linux", "cursor size", [](const TermCaps& c) { return c.expand(c.cursorSize, 4); },
       "\x1b[?4c"},
      {"linux", "cnorm resets the size", [](const TermCaps& c) { return c.showCursor; },
       "\x1b[?25h\x1b[?0c"},
      {"xterm-kitty", "DECSCUSR without Ss", shape(4), "\x1b[4 q"},
      {"xterm-kitty", "reset shape", shape(0), "\x1b[0 q"},
      {"xterm-256color", "Ss", shape(2), "\x1b[2 q"},
      {"xterm-256color", "sgr0", [](const TermCaps& c) { return c.resetAttributes; },
       "\x1b(B\x1b[m"},
      {"xterm-256color", "setaf bright", foreground(11), "\x1b[93m"},
      {"xterm-256color", "setab", [](const TermCaps& c) { return c.expand(c.background, 4); },
       "\x1b[44m"},
      // The shape put back where the terminal reports none: the entry's Se,
      // else the family's own start shape, else DECSCUSR 0.
      {"xterm-kitty", "no Se: DECSCUSR 0", putBack, "\x1b[0 q"},
      {"xterm-256color", "its Se", putBack, "\x1b[2 q"},
      {"tmux-256color", "its Se", putBack, "\x1b[2 q"},
      {"rxvt-unicode-256color", "DECSCUSR without Ss", shape(2), "\x1b[2 q"},
      {"rxvt-unicode", "DECSCUSR without Ss", shape(4), "\x1b[4 q"},
      {"rxvt-unicode", "no Se: the steady block it starts with", putBack, "\x1b[2 q"},
      {"rxvt", "plain rxvt draws no shapes", shape(4), ""},
      {"screen", "no Ss and not xterm", shape(4), ""},
      {"tmux-256color", "Ss", shape(4), "\x1b[4 q"},
      // ansi wraps at once after the last column (am without xenl).
      {"ansi", "ech", [](const TermCaps& c) { return c.expand(c.eraseChars, 5); }, "\x1b[5X"},
      {"ansi", "dch1", [](const TermCaps& c) { return c.deleteChar; }, "\x1b[P"},
      {"ansi", "am without xenl", wrapping, "at once"},
      {"xterm-256color", "am and xenl", wrapping, "pending"},
      {"xterm-256color", "smir rmir", [](const TermCaps& c) { return c.insertOn + c.insertOff; },
       "\x1b[4h\x1b[4l"},
      {nullptr, "xterm set: cup", moveTo(23, 79), "\x1b[24;80H"},
      {nullptr, "xterm set: shape", shape(0), "\x1b[0 q"},
      {nullptr, "xterm set: bright", foreground(9), "\x1b[91m"},
      {"no-such-terminal-here", "xterm set: sgr0",
       [](const TermCaps& c) { return c.resetAttributes; }, "\x1b[m"},
  };
  // kitty's entry is a package of its own: without it its rows are skipped.
  const std::string missing = support::missingTerminfoEntry("xterm-kitty");
  for (const Case& c : cases) {
    // The null check must come before the string_view, which may not be built from a null pointer.
    if (!missing.empty() && c.term != nullptr && std::string_view(c.term) == "xterm-kitty") {
      continue;
    }
    const TermCaps caps = TermCaps::load(c.term);
    EXPECT_EQ(c.read(caps), c.expected) << (c.term ? c.term : "(unset)") << ": " << c.what;
  }
  // This stands after the loop so that the rows of the other terminals are checked even when
  // kitty's entry is missing.
  BC_NEED(missing);
}

TEST(TermCaps, OnlyTheXtermSetWhenThereIsNoEntry) {
  // The cast gives the list a single element type; a bare nullptr beside string literals would not
  // compile here. An unset, an empty and an unknown TERM must all end in the same xterm set.
  for (const char* term : {static_cast<const char*>(nullptr), "", "no-such-terminal-here"}) {
    const TermCaps caps = TermCaps::load(term);
    EXPECT_FALSE(caps.fromTerminfo) << (term ? term : "(unset)");
    EXPECT_TRUE(caps.canAddressCursor());
  }
  // An entry stands alone: what it lacks is not filled in from xterm.
  const TermCaps dumb = TermCaps::load("dumb");
  // Without this stop, a missing entry would bring in the xterm set, and the checks below would
  // fail for the wrong reason.
  ASSERT_TRUE(dumb.fromTerminfo) << "no terminfo entry for dumb";
  EXPECT_FALSE(dumb.canAddressCursor());
  EXPECT_EQ(dumb.clear, "");
  EXPECT_EQ(dumb.hideCursor, "");
  // The counterpart to dumb: an entry that has cup can address the cursor.
  EXPECT_TRUE(TermCaps::load("vt52").canAddressCursor());
}

// Strings that would take a parameter as a string are missing; padding is
// gone from what is sent.
TEST(TermCaps, OddStringsAreLeftOutAndPaddingTakenOut) {
  BC_NEED_TOOL("tic");
  const support::OddTerminfo entries;
  // Declared after the entries, so it is destroyed before them; both last until the final load of
  // this test.
  const support::TerminfoFolder folder(entries.path());
  using Odd = support::OddTerminfo;
  const struct {
    const char* term;
    const char* what;
    std::function<std::string(const TermCaps&)> read;
    std::string expected;
  } cases[] = {
      {Odd::kStringShape, "no Ss", [](const TermCaps& c) { return c.cursorShape; }, ""},
      {Odd::kStringShape, "the rest of the entry",
       [](const TermCaps& c) { return c.expand(c.moveTo, 0, 0); }, "\x1b[1;1H"},
      {Odd::kStringColours, "no setaf", [](const TermCaps& c) { return c.foreground; }, ""},
      {Odd::kStringColours, "no setab", [](const TermCaps& c) { return c.background; }, ""},
      {Odd::kStringMove, "no cup", [](const TermCaps& c) { return c.moveTo; }, ""},
      {Odd::kPadded, "cup without its padding",
       [](const TermCaps& c) { return c.expand(c.moveTo, 4, 9); }, "\x1b[5;10H"},
      {Odd::kPadded, "sgr0 without its padding",
       [](const TermCaps& c) { return c.resetAttributes; }, "\x1b(B\x1b[m"},
  };
  for (const auto& c : cases) {
    const TermCaps caps = TermCaps::load(c.term);
    // The xterm set also turns 4,9 into "\x1b[5;10H", so the padded cup row could pass without its
    // entry. This check rules that out.
    ASSERT_TRUE(caps.fromTerminfo) << c.term << " was not compiled";
    EXPECT_EQ(c.read(caps), c.expected) << c.term << ": " << c.what;
  }
  // The loop has shown that this entry was found, so the answer comes from its missing cup alone.
  EXPECT_FALSE(TermCaps::load(Odd::kStringMove).canAddressCursor());
}

TEST(TermCaps, KeySequencesComeFromTheEntry) {
  const TermCaps linuxConsole = TermCaps::load("linux");
  // The byte sequence comes first in each pair and the key second, so finding the sequence of a
  // given key takes a linear search.
  const auto f1 = std::find_if(linuxConsole.keys.begin(), linuxConsole.keys.end(),
                               [](const auto& key) { return key.second.key == console::Key::f1; });
  // Stops the test before the end iterator could be dereferenced.
  ASSERT_NE(f1, linuxConsole.keys.end());
  // The Linux console sends its own sequence for F1, unlike xterm's "\x1bOP", so a match shows
  // that the entry was read.
  EXPECT_EQ(f1->first, "\x1b[[A");
}

}  // namespace
