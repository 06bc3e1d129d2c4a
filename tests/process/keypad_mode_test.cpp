// The game on terminals whose entries have a keypad-transmit mode: smkx goes
// out with the first frame, rmkx at a stop (smkx again at the continue),
// before the final key wait and on the way out, and the keypad's codes typed
// at the prompt edit the line and end it.

#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <string_view>
#include <vector>

#include "support/scripted_terminal.h"
#include "support/tools.h"

namespace {

using support::Answers;
using support::ScriptedTerminal;
using Ms = ScriptedTerminal::Ms;
using Switches = std::vector<std::string>;

const std::string kRules = "0, 1, 2, 3, 4, 5, 6, 7, 8, 9";

struct Entry {
  const char* term;
  const char* package;
  std::string on;   // its smkx
  std::string off;  // its rmkx
};

const Entry kEntries[] = {
    {"st-256color", "ncurses-term", "\x1b[?1h\x1b=", "\x1b[?1l\x1b>"},
    {"xterm", "ncurses-base", "\x1b[?1h", "\x1b[?1l"},  // without Esc = and Esc >
    {"rxvt-unicode-256color", "ncurses-base", "\x1b=", "\x1b>"},
    // Entries that name the keypad's codes for other keys: mlterm's its
    // corners (ka1 is Esc O q), vt100's its function keys (kf5 is Esc O t).
    {"mlterm", "ncurses-term", "\x1b[?1h\x1b=", "\x1b[?1l\x1b>"},
    {"vt100", "ncurses-base", "\x1b[?1h\x1b=", "\x1b[?1l\x1b>"},
};

// A guess on the keypad as the terminals send it in transmit mode: the
// digits as characters (NumLock on), one too many taken back with the
// keypad's Left and Delete (Esc O t, Esc O n, NumLock off), then its Enter.
std::string onTheKeypad(std::string_view digits) {
  return std::string(digits) + "9\x1bOt\x1bOn\x1bOM";
}

// "on" and "off" for each smkx and rmkx in `bytes`, in order.
Switches switchesIn(std::string_view bytes, const Entry& entry) {
  Switches found;
  for (size_t at = 0; at < bytes.size(); ++at) {
    if (bytes.substr(at).starts_with(entry.on)) found.push_back("on");
    if (bytes.substr(at).starts_with(entry.off)) found.push_back("off");
  }
  return found;
}

TEST(KeypadModeGame, OnWithTheFirstFrameOffAtAStopBeforeTheFinalWaitAndAtTheEnd) {
  for (const Entry& entry : kEntries) {
    SCOPED_TRACE(entry.term);
    BC_NEED_TERMINFO_ENTRY(entry.term, entry.package);
    ScriptedTerminal t(Answers::xterm);
    t.start(entry.term);
    ASSERT_TRUE(seen(t, kRules));
    const size_t rules = t.output().find(kRules);
    EXPECT_LT(t.output().find(entry.on), rules) << "smkx with the first frame";
    EXPECT_EQ(switchesIn(t.output(), entry), Switches{"on"});

    t.type(onTheKeypad("1234"));
    ASSERT_TRUE(seen(t, "Быки:", rules)) << "the keypad's keys and Enter make a guess";
    EXPECT_NE(t.output().find("1234", rules), std::string::npos);

    // In a process group of its own the game is not stopped by the system:
    // it undoes and comes back at once.
    t.signal(SIGTSTP);
    ASSERT_TRUE(t.runUntil([&] { return switchesIn(t.output(), entry).size() == 3; }));
    EXPECT_EQ(switchesIn(t.output(), entry), (Switches{"on", "off", "on"}));

    const size_t beforeGivingUp = t.output().size();
    t.type(onTheKeypad("0"));
    ASSERT_TRUE(seen(t, "Вы сдаётесь", beforeGivingUp));
    ASSERT_TRUE(t.runUntil([&] { return switchesIn(t.output(), entry).size() == 4; }));
    t.runFor(Ms(100));
    EXPECT_TRUE(t.running()) << "the final wait";
    EXPECT_EQ(switchesIn(t.output(), entry), (Switches{"on", "off", "on", "off"}));
    t.type("q");
    EXPECT_EQ(t.waitForExit(), 0);
    EXPECT_EQ(switchesIn(t.output(), entry), (Switches{"on", "off", "on", "off"}))
        << "nothing more at the end";
    EXPECT_EQ(t.queuedForTheShell(), "q");
  }
}

TEST(KeypadModeGame, OffOnTheOtherWaysOut) {
  const struct {
    const char* name;
    int signal;
    int status;
  } ways[] = {{"SIGTERM", SIGTERM, 128 + SIGTERM},
              {"SIGHUP", SIGHUP, 128 + SIGHUP},
              {"a crash", SIGSEGV, 128 + SIGSEGV}};
  const Entry& entry = kEntries[1];
  BC_NEED_TERMINFO_ENTRY(entry.term, entry.package);
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    ScriptedTerminal t(Answers::xterm);
    t.start(entry.term);
    ASSERT_TRUE(seen(t, kRules));
    t.signal(way.signal);
    EXPECT_EQ(t.waitForExit(), way.status);
    EXPECT_EQ(switchesIn(t.output(), entry), (Switches{"on", "off"}));
  }
}

}  // namespace
