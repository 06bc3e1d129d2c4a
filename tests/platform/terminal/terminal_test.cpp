#include "platform/terminal/terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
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

// The crash restore in a child whose controlling terminal is the pty (the
// restore acts only from the terminal's foreground): raw mode, the answers
// owed, the restore once `ready` has told the parent to type. From the
// background (`background`) another group holds the terminal's foreground.
struct Crash {
  bool pushed;
  int owed;
  bool background;
};

// What is queued on the terminal, read whatever its settings make of a line
// not ended yet.
std::string leftQueued(int fd) {
  termios settings = settingsOf(fd);
  settings.c_lflag &= ~static_cast<tcflag_t>(ICANON);
  settings.c_cc[VMIN] = 0;
  settings.c_cc[VTIME] = 0;
  ::tcsetattr(fd, TCSANOW, &settings);
  std::string left;
  char buffer[64];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0) left.append(buffer, static_cast<size_t>(n));
  return left;
}

// `ready` is a socket: the child tells it is ready, the parent that it may
// go on.
pid_t crashInChild(const Pty& pty, const Crash& crash, int ready) {
  const pid_t child = ::fork();
  if (child != 0) return child;
  ::setsid();
  ::ioctl(pty.slave(), TIOCSCTTY, 0);
  Terminal terminal(::dup(pty.slave()));
  terminal.setExitSequence("\x1b[?25h\x1b[m");
  if (!terminal.enterRawMode()) ::_exit(2);
  terminal.setKeyboardPushed(crash.pushed);
  terminal.setOwedAnswers(crash.owed, 300);
  pid_t other = -1;
  if (crash.background) {
    other = ::fork();
    if (other == 0) {
      ::pause();
      ::_exit(0);
    }
    ::setpgid(other, other);
    ::tcsetpgrp(pty.slave(), other);
  }
  [[maybe_unused]] const ssize_t told = ::write(ready, "r", 1);
  char go = 0;
  if (::read(ready, &go, 1) != 1) ::_exit(3);
  terminal.emergencyRestore();
  if (other > 0) ::kill(other, SIGKILL);
  ::_exit(0);
}

// What reaches the terminal and what is left for the shell: the answers
// owed are read and dropped up to the last one, whole, however they come,
// and the key typed right behind them stays queued, as does what was typed
// when nothing was owed; the wait for answers that never come ends; from
// the background nothing is written, read or set.
TEST(Terminal, EmergencyRestoreDrainsTheOwedAnswersAndPutsBackTheSettingsLast) {
  struct Case {
    const char* what;
    Crash crash;
    // The first piece is queued before the restore, each other one 40 ms
    // after the last.
    std::vector<std::string> typed;
    std::string written;
    std::string left;
  };
  const std::string exit = "\x1b[?25h\x1b[m";
  const std::string fence = "\x1b[<u\x1b[c";
  const Case cases[] = {
      {"nothing owed", {false, 0, false}, {"q"}, exit, "q"},
      {"pushed: the fence's answer",
       {true, 0, false},
       {"\x1b[97u", "\x1b[?62;cq"},
       fence + exit,
       "q"},
      {"the start-up answers", {false, 1, false}, {"\x1b[?0u", "\x1b[?62;cq"}, exit, "q"},
      {"an answer cut in two", {false, 1, false}, {"", "\x1b[?64;1", ";2cq"}, exit, "q"},
      {"two owed, pushed", {true, 1, false}, {"\x1b[?62;c", "\x1b[?62;cq"}, fence + exit, "q"},
      {"no answer comes", {false, 1, false}, {""}, exit, ""},
      {"from the background", {true, 1, true}, {"\x1b[?62;c"}, "", "\x1b[?62;c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Pty pty;
    const termios before = settingsOf(pty.slave());
    int ready[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ready), 0);
    const pid_t child = crashInChild(pty, c.crash, ready[1]);
    ASSERT_GT(child, 0);
    ::close(ready[1]);
    char told = 0;
    ASSERT_EQ(::read(ready[0], &told, 1), 1);
    pty.type(c.typed[0]);
    ASSERT_EQ(::write(ready[0], "g", 1), 1);
    for (size_t i = 1; i < c.typed.size(); ++i) {
      ::usleep(40000);
      pty.send(c.typed[i]);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::close(ready[0]);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(sameSettings(settingsOf(pty.slave()), before), !c.crash.background)
        << "the settings put back from the foreground only";
    EXPECT_EQ(pty.output(), c.written);
    EXPECT_EQ(leftQueued(pty.slave()), c.left);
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
