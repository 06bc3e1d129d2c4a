/*
 * Covers the terminal layer from single descriptors up to the whole platform object. Terminal
 * works on a duplicate of a pseudo-terminal's slave end while the test watches the device through
 * the Pty. The resize signal is raised in the test process itself, and the case without a terminal
 * runs in a forked child that reports through its exit status. The capability tests cover
 * expansion, padding removal and the xterm set, which fills in cursor movement and clearing when
 * an entry lacks them.
 */
#include "platform/terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/terminal_platform.h"
#include "platform/terminfo_caps.h"
#include "platform/winch.h"
#include "support/pty.h"

namespace {

using platform::Terminal;
using platform::TerminalSize;
using support::Pty;

TEST(ScreenSize, UnknownIsTheStandardScreenAndTheRestIsClamped) {
  struct Case {
    std::optional<TerminalSize> terminal;
    TerminalSize screen;
  };
  // A size with zero rows is replaced, not clamped: 80 x 0 gives 80 x 25, while 1 x 1 is clamped
  // to 1 x 2 and 255 x 256 to 254 x 255.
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
  const int again = ::open(pty.slaveName().c_str(), O_RDWR | O_NOCTTY);
  int pipeFds[2];
  // Fatal, because a failed pipe would leave pipeFds unset for the checks and closes below.
  ASSERT_EQ(::pipe(pipeFds), 0);
  const int null = ::open("/dev/null", O_RDWR);
  std::FILE* file = std::tmpfile();

  EXPECT_TRUE(platform::sameTerminal(again, pty.slave()));
  EXPECT_FALSE(platform::sameTerminal(other.slave(), pty.slave())) << "another terminal";
  EXPECT_FALSE(platform::sameTerminal(pipeFds[0], pty.slave()));
  EXPECT_FALSE(platform::sameTerminal(fileno(file), pty.slave()));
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
  // The size is set on the master and read through the slave: both ends share one window size.
  ASSERT_EQ(::ioctl(pty.master(), TIOCSWINSZ, &size), 0);
  EXPECT_EQ(terminal.size(), (TerminalSize{132, 43}));
}

// Reads the settings now in force on the descriptor. A failed read marks the test as failed and
// returns zeroed settings; ASSERT_EQ would not compile here, as it returns without a value.
termios settingsOf(int fd) {
  termios settings{};
  EXPECT_EQ(::tcgetattr(fd, &settings), 0);
  return settings;
}

// Compares field by field; memcmp is kept to c_cc, an array of bytes, because padding inside a
// whole termios could differ between equal settings.
bool sameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

TEST(Terminal, RawModeTurnsOffLineEditingSignalsFlowControlAndTranslation) {
  Pty pty;
  Terminal terminal(::dup(pty.slave()));
  ASSERT_TRUE(terminal.enterRawMode());
  const termios raw = settingsOf(pty.slave());
  EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
  EXPECT_EQ(raw.c_iflag & (IXON | IXOFF | ICRNL | INLCR | IGNCR), 0u);
  EXPECT_EQ(raw.c_oflag & OPOST, 0u);
  // One byte is enough to complete a read and no timer runs, so a blocking read waits for the
  // first key.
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
  pty.type("ab");

  terminal.restore();
  EXPECT_TRUE(sameSettings(settingsOf(pty.slave()), before));
  EXPECT_EQ(order, (std::vector<int>{2, 1})) << "newest first";
  EXPECT_EQ(support::queuedBytes(pty.slave()), 2) << "typed keys stay for the shell";

  // Changed by someone else after the restore: a second restore leaves it.
  termios changed = before;
  changed.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  ASSERT_EQ(::tcsetattr(pty.slave(), TCSANOW, &changed), 0);
  terminal.restore();
  EXPECT_TRUE(sameSettings(settingsOf(pty.slave()), changed));
  EXPECT_EQ(order.size(), 2u);
}

TEST(Terminal, EmergencyRestoreWritesTheExitSequenceAndPutsBackTheSettings) {
  Pty pty;
  const termios before = settingsOf(pty.slave());
  Terminal terminal(::dup(pty.slave()));
  terminal.setExitSequence("\x1b[?25h\x1b[m");
  ASSERT_TRUE(terminal.enterRawMode());
  terminal.emergencyRestore();
  EXPECT_TRUE(sameSettings(settingsOf(pty.slave()), before));
  EXPECT_EQ(pty.output(), "\x1b[?25h\x1b[m");
}

TEST(WinchWatch, ReportsAResizeOnceWithoutAHandler) {
  platform::WinchWatch watch;
  ASSERT_GE(watch.fd(), 0);
  EXPECT_FALSE(watch.take());
  // SIGWINCH is ignored by default, so raising it does not end the process. The watch is created
  // first, so that it is in place when the signal comes.
  ASSERT_EQ(::raise(SIGWINCH), 0);
  EXPECT_TRUE(watch.take());
  EXPECT_FALSE(watch.take()) << "taken already";
}

// Without a controlling terminal (a new session, as in CI) the screen is
// 80 x 25 in memory: no renderer, no keyboard, both streams redirected.
TEST(TerminalPlatform, WithoutATerminalTheScreenIsStandardAndHeldInMemory) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child ends in _exit, so it skips the exit handlers inherited from the parent and does not
  // go on to run the remaining tests. Being freshly forked, it leads no process group, which
  // setsid requires.
  if (child == 0) {
    ::setsid();
    platform::TerminalPlatform platform;
    console::Screen screen(platform.width(), platform.rows());
    platform.attach(screen);
    // finish and restore run before the checks, so a crash in either one without a terminal is
    // caught as well: the child then ends by a signal and WIFEXITED is false.
    platform.finish(1, 1);
    platform.restore();
    const bool ok = !platform.hasTerminal() && platform.width() == 80 && platform.rows() == 25 &&
                    platform.keyboard() == nullptr && platform.renderer() == nullptr &&
                    !platform.inputIsConsole() && !platform.outputIsConsole();
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

TEST(TermCaps, ExpandsTheParametersItKnowsAndRefusesTheRest) {
  struct Case {
    const char* capability;
    int first;
    int second;
    std::optional<std::string> expanded;
  };
  // %i adds one to both parameters, so 23, 79 becomes 24;80; %p2 ahead of %p1 swaps them, so 3, 4
  // becomes 4;3. Arithmetic or a lone percent sign at the end gives no value at all rather than a
  // partial string.
  const Case cases[] = {
      {"\x1b[%i%p1%d;%p2%dH", 0, 0, "\x1b[1;1H"},
      {"\x1b[%i%p1%d;%p2%dH", 23, 79, "\x1b[24;80H"},
      {"\x1b[%p1%dD", 12, 0, "\x1b[12D"},
      {"\x1b[%p2%d;%p1%dR", 3, 4, "\x1b[4;3R"},
      {"100%%", 0, 0, "100%"},
      {"\x1b[%p1%{1}%+%dG", 1, 0, std::nullopt},  // arithmetic: not ours to do
      {"\x1b[%p1%d%", 1, 0, std::nullopt},        // cut off
  };
  for (const Case& c : cases) {
    // PrintToString shows the escape bytes as text, so a failure message does not act on the
    // terminal it is printed to.
    EXPECT_EQ(platform::expandCapability(c.capability, c.first, c.second), c.expanded)
        << testing::PrintToString(std::string(c.capability));
  }
  // Padding is cut out with or without the slash, and text after it stays; the % parameters are
  // left for a later expansion.
  EXPECT_EQ(platform::withoutPadding("\x1b[H\x1b[J$<50>"), "\x1b[H\x1b[J");
  EXPECT_EQ(platform::withoutPadding("\x1b[%i%p1%d;%p2%dH$<5/>x"), "\x1b[%i%p1%d;%p2%dHx");
}

TEST(TermCaps, UnknownOrMissingTerminalsFallBackToXterm) {
  const platform::TermCaps xterm = platform::TermCaps::xterm();
  for (const char* term : {static_cast<const char*>(nullptr), "", "no-such-terminal-here"}) {
    const platform::TermCaps caps = platform::TermCaps::load(term);
    EXPECT_FALSE(caps.fromTerminfo) << (term ? term : "(unset)");
    EXPECT_EQ(caps.moveTo, xterm.moveTo);
    EXPECT_EQ(caps.hideCursor, xterm.hideCursor);
    EXPECT_EQ(caps.cursorShape, xterm.cursorShape);
  }
}

TEST(TermCaps, TerminfoEntriesFillWhatTheyHave) {
  // A type without an entry gets the xterm set, which would make the comparisons below pass
  // without testing anything, so the test is skipped then.
  const platform::TermCaps dumb = platform::TermCaps::load("dumb");
  if (!dumb.fromTerminfo) GTEST_SKIP() << "built without terminfo, or no entry for dumb";
  // dumb has no cursor addressing: plain positioning is xterm's.
  EXPECT_EQ(dumb.moveTo, platform::TermCaps::xterm().moveTo);
  EXPECT_EQ(dumb.clear, platform::TermCaps::xterm().clear);

  const platform::TermCaps linuxConsole = platform::TermCaps::load("linux");
  ASSERT_TRUE(linuxConsole.fromTerminfo);
  EXPECT_EQ(linuxConsole.hideCursor, "\x1b[?25l\x1b[?1c");
  // This gap is not filled from xterm as dumb's clear is: the empty string means there is no shape
  // sequence to send.
  EXPECT_EQ(linuxConsole.cursorShape, "") << "the Linux console would print the q";
  const auto f1 = std::find_if(linuxConsole.keys.begin(), linuxConsole.keys.end(),
                               [](const auto& key) { return key.second.key == console::Key::f1; });
  ASSERT_NE(f1, linuxConsole.keys.end());
  EXPECT_EQ(f1->first, "\x1b[[A");

  const platform::TermCaps vt100 = platform::TermCaps::load("vt100");
  ASSERT_TRUE(vt100.fromTerminfo);
  // The string keeps its parameters unexpanded, ready for a row and column.
  EXPECT_EQ(vt100.moveTo, "\x1b[%i%p1%d;%p2%dH") << "padding taken out";
}

}  // namespace
