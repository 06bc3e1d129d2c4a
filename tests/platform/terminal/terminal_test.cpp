/*
 * Checks a terminal wrapper against pseudo-terminals: a test opens a Pty, hands a duplicate of its
 * slave end to Terminal, then reads settings, queued bytes and output back through the Pty to see
 * what happened on the device. The restore tests record the settings before raw mode, since that
 * copy is what they compare against afterwards. Screen size clamping and the device-attributes
 * flag of terminal types need no pseudo-terminal and are checked from tables.
 */
#include "platform/terminal/terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>

#include "platform/terminal/terminfo_caps.h"
#include "support/pty.h"
#include "support/tools.h"
#include "support/vt_model.h"

namespace {

using platform::Terminal;
using platform::TerminalSize;
using support::Pty;
using support::sameSettings;
using support::settingsOf;

TEST(ScreenSize, UnknownIsTheStandardScreenAndTheRestIsClamped) {
  struct Case {
    std::optional<TerminalSize> terminal;
    TerminalSize screen;
  };
  // An unknown size, 0 x 0 and 80 x 0 give 80 x 25. Otherwise the two sides are clamped
  // separately, columns to at most 254 and rows to 2 through 255, so 300 x 100 becomes 254 x 100
  // and 1 x 1 becomes 1 x 2.
  const Case cases[] = {
      {std::nullopt, {80, 25}},
      {TerminalSize{0, 0}, {80, 25}},
      {TerminalSize{80, 0}, {80, 25}},
      {TerminalSize{80, 25}, {80, 25}},
      {TerminalSize{1, 1}, {1, 2}},
      {TerminalSize{300, 100}, {254, 100}},
      {TerminalSize{254, 255}, {254, 255}},
      {TerminalSize{255, 256}, {254, 255}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::screenSizeFor(c.terminal), c.screen)
        << (c.terminal ? c.terminal->columns : -1) << "x" << (c.terminal ? c.terminal->rows : -1);
  }
}

TEST(SameTerminal, OnlyTheSameTerminalDeviceCounts) {
  Pty pty;
  Pty other;
  // A second descriptor for the same slave has another number, so a match has to come from the
  // device. O_NOCTTY keeps the open from making it the test's controlling terminal.
  const int again = ::open(pty.slaveName().c_str(), O_RDWR | O_NOCTTY);
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  const int null = ::open("/dev/null", O_RDWR);
  std::FILE* file = std::tmpfile();

  EXPECT_TRUE(platform::sameTerminal(again, pty.slave()));
  EXPECT_FALSE(platform::sameTerminal(other.slave(), pty.slave())) << "another terminal";
  EXPECT_FALSE(platform::sameTerminal(pipeFds[0], pty.slave()));
  EXPECT_FALSE(platform::sameTerminal(fileno(file), pty.slave()));
  // Both arguments are the same descriptor here, so being equal is not enough for a match.
  EXPECT_FALSE(platform::sameTerminal(null, null)) << "a device that is not a terminal";
  EXPECT_FALSE(platform::sameTerminal(pipeFds[0], pipeFds[0])) << "a pipe is never a terminal";

  ::close(again);
  ::close(pipeFds[0]);
  ::close(pipeFds[1]);
  ::close(null);
  std::fclose(file);
}

TEST(Terminal, ReportsTheSizeItIsGiven) {
  Pty pty;
  Terminal terminal(::dup(pty.slave()));
  EXPECT_EQ(terminal.size(), std::nullopt) << "a new pseudo-terminal has no size";
  winsize size{};
  size.ws_col = 132;
  size.ws_row = 43;
  ASSERT_EQ(::ioctl(pty.master(), TIOCSWINSZ, &size), 0);
  EXPECT_EQ(terminal.size(), (TerminalSize{132, 43}));
}

TEST(Terminal, RawModeTurnsOffLineEditingSignalsFlowControlAndTranslation) {
  Pty pty;
  Terminal terminal(::dup(pty.slave()));
  ASSERT_TRUE(terminal.enterRawMode());
  const termios raw = settingsOf(pty.slave());
  EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
  EXPECT_EQ(raw.c_iflag & (IXON | IXOFF | ICRNL | INLCR | IGNCR), 0u);
  EXPECT_EQ(raw.c_oflag & OPOST, 0u);
  EXPECT_EQ(raw.c_cc[VMIN], 1);
  EXPECT_EQ(raw.c_cc[VTIME], 0);
}

TEST(Terminal, RestorePutsBackTheSettingsOnceAndKeepsTypedKeys) {
  Pty pty;
  const termios before = settingsOf(pty.slave());
  Terminal terminal(::dup(pty.slave()));
  ASSERT_TRUE(terminal.enterRawMode());
  std::vector<int> order;
  terminal.pushUndo([&] { order.push_back(1); });
  terminal.pushUndo([&] { order.push_back(2); });
  // Typed in raw mode and still unread when restore runs: a restore that flushed input, as
  // TCSAFLUSH does, would leave 0 queued bytes instead of 2.
  pty.type("ab");

  terminal.restore();
  EXPECT_TRUE(sameSettings(settingsOf(pty.slave()), before));
  EXPECT_EQ(order, (std::vector<int>{2, 1})) << "newest first";
  EXPECT_EQ(support::queuedBytes(pty.slave()), 2) << "typed keys stay for the shell";

  // Changed by someone else after the restore: a second restore leaves it.
  termios changed = before;
  // Clearing ECHO makes the settings differ from the saved ones, so a second restore that wrote
  // them again would show.
  changed.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  ASSERT_EQ(::tcsetattr(pty.slave(), TCSANOW, &changed), 0);
  terminal.restore();
  EXPECT_TRUE(sameSettings(settingsOf(pty.slave()), changed));
  EXPECT_EQ(order.size(), 2u);
}

TEST(Terminal, EmergencyRestoreWritesTheExitSequenceAndPutsBackTheSettings) {
  for (const bool pushed : {false, true}) {
    Pty pty;
    const termios before = settingsOf(pty.slave());
    Terminal terminal(::dup(pty.slave()));
    terminal.setExitSequence("\x1b[?25h\x1b[m");
    ASSERT_TRUE(terminal.enterRawMode());
    // Set before the emergency restore, which then writes ESC [ < u ahead of the exit sequence.
    terminal.setKeyboardPushed(pushed);
    terminal.emergencyRestore();
    EXPECT_TRUE(sameSettings(settingsOf(pty.slave()), before));
    EXPECT_EQ(pty.output(), pushed ? "\x1b[<u\x1b[?25h\x1b[m" : "\x1b[?25h\x1b[m")
        << "the keyboard protocol's flags popped only when pushed";
  }
}

TEST(TermCaps, OnlyEntriesThatAskForDeviceAttributesWithCsiCAreQueried) {
  if (!platform::TermCaps::load("xterm").fromTerminfo) GTEST_SKIP() << "built without terminfo";
  const struct {
    const char* term;
    bool asks;
  } cases[] = {
      {"xterm-256color", true}, {"xterm-kitty", true},
      {"tmux-256color", true},  {"screen", true},
      {"linux", true},          {"vt100", false},
      {"vt52", false},          {"no-such-terminal-here", false},
  };
  // Empty when the entry is installed. Otherwise its row is skipped and the gap is reported after
  // the loop, so the other rows are still checked.
  const std::string missing = support::missingTerminfoEntry("xterm-kitty");
  for (const auto& c : cases) {
    if (!missing.empty() && std::string_view(c.term) == "xterm-kitty") continue;
    EXPECT_EQ(platform::TermCaps::load(c.term).asksDeviceAttributes, c.asks) << c.term;
  }
  BC_NEED(missing);
}

}  // namespace
