#include "platform/machine.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/key_reader.h"
#include "support/pty.h"
#include "support/vt_model.h"

namespace {

using support::Pty;
using support::sameSettings;
using support::settingsOf;

// Runs `body` in a child process in a session of its own, whose controlling
// terminal is `terminal` (none when empty) and whose standard input and
// output are `input` and `output`; gives the text `body` returned, and the
// child's wait status in `status` when asked for.
std::string inNewSession(const std::string& terminal, int input, int output,
                         const std::function<std::string()>& body, int* status = nullptr) {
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
  int waited = 0;
  ::waitpid(child, &waited, 0);
  if (status != nullptr) *status = waited;
  return text;
}

void setSize(const Pty& pty, int columns, int rows) {
  winsize size{};
  size.ws_col = static_cast<unsigned short>(columns);
  size.ws_row = static_cast<unsigned short>(rows);
  ASSERT_EQ(::ioctl(pty.master(), TIOCSWINSZ, &size), 0);
}

bool blocked(int signal) {
  sigset_t mask;
  ::sigprocmask(SIG_SETMASK, nullptr, &mask);
  return sigismember(&mask, signal) == 1;
}

bool raw(int fd) {
  return (settingsOf(fd).c_lflag & (ICANON | ECHO)) == 0;
}

TEST(Machine, FindsTheTerminalItsSizeAndWhichStreamsAreIt) {
  Pty pty;
  Pty other;
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  struct Case {
    const char* what;
    bool terminal;
    int input;
    int output;
    platform::TerminalSize size;  // of the terminal
    const char* found;            // console input, console output, size, keys and display
  };
  const Case cases[] = {
      {"no terminal (CI)", false, pty.slave(), pty.slave(), {132, 43}, "0 0 80x25 0"},
      {"both streams the terminal", true, pty.slave(), pty.slave(), {132, 43}, "1 1 132x43 1"},
      {"output to a pipe", true, pty.slave(), pipeFds[1], {80, 25}, "1 0 80x25 1"},
      {"input from another terminal", true, other.slave(), pty.slave(), {80, 25}, "0 1 80x25 1"},
      {"a terminal too wide", true, pty.slave(), pty.slave(), {300, 100}, "1 1 254x100 1"},
      {"a terminal of one cell", true, pty.slave(), pty.slave(), {1, 1}, "1 1 1x2 1"},
  };
  for (const Case& c : cases) {
    setSize(pty, c.size.columns, c.size.rows);
    const std::string found =
        inNewSession(c.terminal ? pty.slaveName() : "", c.input, c.output, [] {
          platform::Machine machine(std::nullopt);
          const console::Devices& d = machine.devices();
          return std::to_string(!d.inputIsStream) + " " + std::to_string(!d.outputIsStream) + " " +
                 std::to_string(d.screen->width()) + "x" + std::to_string(d.screen->rows()) + " " +
                 std::to_string(d.keys != nullptr && d.display != nullptr);
        });
    EXPECT_EQ(found, c.found) << c.what;
  }
  ::close(pipeFds[0]);
  ::close(pipeFds[1]);
}

// Bytes queued that make no key (the paste's start marker here, as a reply
// of the terminal would) end a read with none once they are read, so that
// taking the keys typed while output waits for its reader never waits for
// another; the next read waits for the key.
TEST(Machine, QueuedBytesThatMakeNoKeyEndAReadWithNone) {
  Pty pty;
  std::thread user([&] {
    pty.send("\x1b[200~");
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    pty.send("z");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    pty.send("y");  // for a read that took the z first
    for (int tries = 0; tries < 20; ++tries) pty.output();
  });
  const std::string read = inNewSession(pty.slaveName(), pty.slave(), pty.slave(), [] {
    platform::Machine machine(std::nullopt);
    console::KeySource& keys = *machine.devices().keys;
    for (int tries = 0; tries < 200 && !keys.keyWaiting(); ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the whole marker is there
    std::vector<console::KeyEvent> batch;
    keys.readKeys(batch);
    const console::KeyEvent next = support::KeyReader(keys).next();
    machine.finish(0, 1, 1, false);
    return std::to_string(batch.size()) + " " + static_cast<char>(next.code);
  });
  user.join();
  EXPECT_EQ(read, "0 z");
}

// The machine over a terminal: the first frame, a resize while waiting for
// a key, the last frame; then the terminal's settings are as they were.
TEST(Machine, DrawsRepaintsOnResizeAndPutsTheTerminalBack) {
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
    platform::Machine machine(std::nullopt);
    const console::Devices& d = machine.devices();
    d.screen->writeRun(1, 1, "Hi", 7);
    d.screen->writeRun(5, 1, "below", 7);
    d.screen->cursor() = console::ScreenCursor{{1, 3}, true, console::CursorShape::underline};
    d.display->present();
    const console::KeyEvent typed = support::KeyReader(*d.keys).next();
    d.screen->cursor().visible = false;
    machine.finish(0, 2, 1, false);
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

// While the machine runs, the terminal is raw and the signals that end the
// process are blocked (read where the program waits); on every way out the
// terminal's settings come back, the cursor is shown, and so does the signal
// mask; a terminal the game refuses is not touched at all.
TEST(Machine, EveryWayOutPutsBackTheTerminalAndTheSignalMask) {
  enum class Way { finish, leave, signal, refuse };
  struct Case {
    const char* what;
    Way way;
    const char* during;  // raw mode, SIGTERM blocked, SIGWINCH blocked
    const char* after;   // raw mode, SIGTERM blocked, SIGWINCH blocked
    int endedBy;         // the signal that ended the process, or 0
    bool cursorShown;    // the terminal got the exit sequence
  };
  const Case cases[] = {
      {"the last frame and the restore", Way::finish, "1 1 1", "0 0 0", 0, true},
      {"left without a last frame", Way::leave, "1 1 1", "0 0 0", 0, true},
      {"SIGTERM at a key wait", Way::signal, "1 1 1", "", SIGTERM, true},
      {"a terminal that cannot move the cursor", Way::refuse, "0 0 0", "0 0 0", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Pty pty;
    setSize(pty, 20, 6);
    const termios before = settingsOf(pty.slave());
    const auto facts = [] {
      return std::to_string(raw(0)) + " " + std::to_string(blocked(SIGTERM)) + " " +
             std::to_string(blocked(SIGWINCH));
    };
    int status = 0;
    const std::string found = inNewSession(
        pty.slaveName(), pty.slave(), pty.slave(),
        [&] {
          if (c.way == Way::refuse) ::setenv("TERM", "dumb", 1);
          std::string during;
          {
            platform::Machine machine(std::nullopt);
            during = facts();
            if (c.way == Way::finish) machine.finish(0, 1, 1, false);
            if (c.way == Way::signal) {
              ::raise(SIGTERM);
              support::KeyReader(*machine.devices().keys).next();
            }
          }
          return during + " | " + facts();
        },
        &status);
    if (c.endedBy != 0) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.endedBy) << status;
      EXPECT_EQ(found, "");
    } else {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
      EXPECT_EQ(found, std::string(c.during) + " | " + c.after);
    }
    EXPECT_TRUE(sameSettings(settingsOf(pty.slave()), before));
    const std::string shown = pty.output();
    EXPECT_EQ(shown.find("\x1b[?25h") != std::string::npos, c.cursorShown) << shown;
    if (!c.cursorShown) {
      EXPECT_EQ(shown, "") << "nothing sent to a refused terminal";
    }
  }
}

}  // namespace
