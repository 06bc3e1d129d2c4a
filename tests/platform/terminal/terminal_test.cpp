#include "platform/terminal/terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <thread>

#include "platform/terminal_platform.h"
#include "support/pty.h"
#include "support/tools.h"
#include "support/vt_model.h"

namespace {

using platform::Terminal;
using platform::TerminalSize;
using support::Pty;

TEST(ScreenSize, UnknownIsTheStandardScreenAndTheRestIsClamped) {
  struct Case {
    std::optional<TerminalSize> terminal;
    TerminalSize screen;
  };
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
  ASSERT_EQ(::ioctl(pty.master(), TIOCSWINSZ, &size), 0);
  EXPECT_EQ(terminal.size(), (TerminalSize{132, 43}));
}

termios settingsOf(int fd) {
  termios settings{};
  EXPECT_EQ(::tcgetattr(fd, &settings), 0);
  return settings;
}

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
  for (const bool pushed : {false, true}) {
    Pty pty;
    const termios before = settingsOf(pty.slave());
    Terminal terminal(::dup(pty.slave()));
    terminal.setExitSequence("\x1b[?25h\x1b[m");
    ASSERT_TRUE(terminal.enterRawMode());
    terminal.setKeyboardPushed(pushed);
    terminal.emergencyRestore();
    EXPECT_TRUE(sameSettings(settingsOf(pty.slave()), before));
    EXPECT_EQ(pty.output(), pushed ? "\x1b[<u\x1b[?25h\x1b[m" : "\x1b[?25h\x1b[m")
        << "the keyboard protocol's flags popped only when pushed";
  }
}

// Runs `body` in a child process in a session of its own, whose controlling
// terminal is `terminal` (none when empty) and whose standard input and
// output are `input` and `output`; gives the text `body` returned.
std::string inNewSession(const std::string& terminal, int input, int output,
                         const std::function<std::string()>& body) {
  int result[2];
  EXPECT_EQ(::pipe(result), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::setsid();
    if (!terminal.empty()) ::close(::open(terminal.c_str(), O_RDWR));  // becomes the terminal
    ::dup2(input, 0);
    ::dup2(output, 1);
    ::unsetenv("TERM");
    const std::string text = body();
    ::write(result[1], text.data(), text.size());
    ::_exit(0);
  }
  ::close(result[1]);
  std::string text;
  char buffer[256];
  ssize_t n;
  while ((n = ::read(result[0], buffer, sizeof buffer)) > 0)
    text.append(buffer, static_cast<size_t>(n));
  ::close(result[0]);
  ::waitpid(child, nullptr, 0);
  return text;
}

void setSize(const Pty& pty, int columns, int rows) {
  winsize size{};
  size.ws_col = static_cast<unsigned short>(columns);
  size.ws_row = static_cast<unsigned short>(rows);
  ASSERT_EQ(::ioctl(pty.master(), TIOCSWINSZ, &size), 0);
}

TEST(TerminalPlatform, FindsTheTerminalItsSizeAndWhichStreamsAreIt) {
  Pty pty;
  Pty other;
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  struct Case {
    const char* what;
    bool terminal;
    int input;
    int output;
    TerminalSize size;  // of the terminal
    const char* found;
  };
  const Case cases[] = {
      {"no terminal (CI)", false, pty.slave(), pty.slave(), {132, 43}, "0 0 0 80x25 0"},
      {"both streams the terminal", true, pty.slave(), pty.slave(), {132, 43}, "1 1 1 132x43 1"},
      {"output to a pipe", true, pty.slave(), pipeFds[1], {80, 25}, "1 1 0 80x25 1"},
      {"input from another terminal", true, other.slave(), pty.slave(), {80, 25}, "1 0 1 80x25 1"},
      {"a terminal too wide", true, pty.slave(), pty.slave(), {300, 100}, "1 1 1 254x100 1"},
      {"a terminal of one cell", true, pty.slave(), pty.slave(), {1, 1}, "1 1 1 1x2 1"},
  };
  for (const Case& c : cases) {
    setSize(pty, c.size.columns, c.size.rows);
    const std::string found =
        inNewSession(c.terminal ? pty.slaveName() : "", c.input, c.output, [] {
          platform::TerminalPlatform platform;
          console::Screen screen(platform.width(), platform.rows());
          platform.attach(screen);
          return std::to_string(platform.hasTerminal()) + " " +
                 std::to_string(platform.inputIsConsole()) + " " +
                 std::to_string(platform.outputIsConsole()) + " " +
                 std::to_string(platform.width()) + "x" + std::to_string(platform.rows()) + " " +
                 std::to_string(platform.keyboard() != nullptr && platform.renderer() != nullptr);
        });
    EXPECT_EQ(found, c.found) << c.what;
  }
  ::close(pipeFds[0]);
  ::close(pipeFds[1]);
}

// The platform over a terminal: the first frame, a resize while waiting for
// a key, the last frame; then the terminal's settings are as they were.
TEST(TerminalPlatform, DrawsRepaintsOnResizeAndPutsTheTerminalBack) {
  Pty pty;
  setSize(pty, 20, 6);
  const termios before = settingsOf(pty.slave());
  std::string output;
  std::thread user([&] {
    // Wait for the first frame, then resize and type a key.
    for (int tries = 0; tries < 500 && output.find("Hi") == std::string::npos; ++tries) {
      output += pty.output();
    }
    setSize(pty, 12, 4);
    pty.send("k");
    // Until the last frame has shown the cursor in the terminal's own shape.
    for (int tries = 0; tries < 250 && output.find("\x1b[0 q") == std::string::npos; ++tries) {
      output += pty.output();
    }
  });
  const std::string key = inNewSession(pty.slaveName(), pty.slave(), pty.slave(), [] {
    platform::TerminalPlatform platform;
    console::Screen screen(platform.width(), platform.rows());
    platform.attach(screen);
    screen.writeRun(1, 1, "Hi", 7);
    screen.writeRun(5, 1, "below", 7);
    screen.cursor() = console::ScreenCursor{{1, 3}, true, console::CursorShape::underline};
    platform.renderer()->present();
    const console::KeyEvent typed = platform.keyboard()->readKey();
    screen.cursor().visible = false;
    platform.finish(2, 1);
    platform.restore();
    return std::string(1, static_cast<char>(typed.code));
  });
  user.join();
  EXPECT_EQ(key, "k");
  EXPECT_TRUE(sameSettings(settingsOf(pty.slave()), before));

  // From the repaint on (after the first frame, which ends by showing the
  // cursor), the bytes draw the model into 12 x 4 whatever it showed, and
  // clear nothing.
  const std::string showCursor = "\x1b[?25h";
  const size_t repaint = output.find(showCursor) + showCursor.size();
  ASSERT_LT(output.find("Hi"), repaint);
  ASSERT_NE(output.find("Hi", repaint), std::string::npos) << "a repaint after the first frame";
  EXPECT_EQ(output.find("\x1b[2J", repaint), std::string::npos);
  support::VtModel vt(12, 4, true);
  vt.feed(std::string(47, 'x'));
  vt.feed(output.substr(repaint));
  EXPECT_TRUE(vt.errors().empty()) << vt.errors()[0];
  EXPECT_EQ(vt.cell(1, 1).glyph + vt.cell(1, 2).glyph, "Hi");
  for (int row = 1; row <= 4; ++row) {
    const std::string text = support::VtModel::text(vt.row(row));
    EXPECT_EQ(text, row == 1 ? "Hi" : "") << "row " << row << "; row 5 of the model is cut";
  }
  EXPECT_EQ(vt.cursorRow(), 2);
  EXPECT_EQ(vt.cursorColumn(), 1);
  EXPECT_TRUE(vt.cursorVisible());
  EXPECT_EQ(vt.cursorShape(), 0);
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
  const std::string missing = support::missingTerminfoEntry("xterm-kitty");
  for (const auto& c : cases) {
    if (!missing.empty() && std::string_view(c.term) == "xterm-kitty") continue;
    EXPECT_EQ(platform::TermCaps::load(c.term).asksDeviceAttributes, c.asks) << c.term;
  }
  BC_NEED(missing);
}

}  // namespace
