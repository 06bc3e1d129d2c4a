// The terminal's Ctrl-C and Ctrl-\ while the game reads its input from
// elsewhere (a tmux pane): they end the whole foreground job, the game with
// the terminal put back, as in any pipeline; in the final wait Ctrl-C is a
// key like any other and ends the wait.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "support/process_runner.h"
#include "support/tmux_pane.h"
#include "support/tools.h"

namespace {

using support::PaneRows;

class JobKeysTmux : public testing::Test {
 protected:
  void SetUp() override {
    BC_NEED_TOOL("tmux");
    pane_.emplace();
  }

  std::string path(const std::string& name) const { return pane_->dir() + "/" + name; }

  // Whether the pane's terminal is out of canonical mode: the game has it.
  bool terminalIsRaw() const {
    std::string tty = pane_->tmux({"display-message", "-p", "#{pane_tty}"});
    while (!tty.empty() && tty.back() == '\n') tty.pop_back();
    const int fd = ::open(tty.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    termios settings{};
    const bool raw = fd >= 0 && ::tcgetattr(fd, &settings) == 0 && !(settings.c_lflag & ICANON);
    if (fd >= 0) ::close(fd);
    return raw;
  }

  std::optional<support::TmuxPane> pane_;
};

TEST_F(JobKeysTmux, TheKeysEndTheWholeJobWithTheTerminalPutBack) {
  struct Case {
    const char* name;
    std::string job;  // $g is the game, which must write its status to gs
    const char* key;
    std::string status;  // the game's
  };
  const std::string game = "{ trap : INT QUIT; \"$g\"";
  const std::string status = "; echo $? >gs; }";
  const Case cases[] = {
      // The reader is ended by the key too, and the shell goes on after it.
      {"output to a reader that never reads",
       "yes 1235 | " + game + status + " | { trap : INT; sleep 30; }", "C-c", "130"},
      {"output to /dev/null", "yes 1235 | " + game + " >/dev/null" + status, "C-c", "130"},
      {"output to a file", "yes 1235 | " + game + " >out" + status, "C-c", "130"},
      {"output on the terminal", "yes 1235 | " + game + status, "C-c", "130"},
      {"Ctrl-\\", "yes 1235 | " + game + " >/dev/null" + status, "C-\\", "131"},
      {"Ctrl-C in the final wait", "printf '0\\r\\n' | " + game + status, "C-c", "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* file : {"gs", "before", "after"}) ::unlink(path(file).c_str());
    pane_->type("clear; cd " + pane_->dir() + "; g=" + support::gameBinary() +
                "; ulimit -c 0; stty -g >before; " + c.job + "; stty -g >after");
    pane_->press("Enter");
    pane_->waitFor([&](const PaneRows&) { return terminalIsRaw(); });
    if (c.status == "0") pane_->waitForRow(6, "Вы сдаётесь");
    pane_->press(c.key);
    pane_->waitFor([&](const PaneRows&) { return !support::fileText(path("after")).empty(); });
    EXPECT_EQ(support::fileText(path("gs")), c.status + "\n");
    EXPECT_EQ(support::fileText(path("after")), support::fileText(path("before")))
        << "stty -g before and after";
    EXPECT_TRUE(pane_->cursor().visible);
  }
}

}  // namespace
