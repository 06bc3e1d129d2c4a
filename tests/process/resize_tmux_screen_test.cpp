// Resizes in a tmux pane, and in GNU screen and dvtm running in one, while the game
// waits at its prompt (support/resized_game.h). tmux moves its rows as one
// block, and splits rows wider than a narrower width (the limit that
// support::LongRows names); screen keeps the rows below its cursor when it
// shrinks, as rxvt-unicode does. Each history is read from the terminal's own dump:
// tmux's capture-pane, screen's hardcopy (which garbles Cyrillic the same
// way each time, so the rows are compared with themselves before the
// resizes). The game takes the place of the pane's shell or is screen's
// only program; the end of the tmux server ends it.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "support/child_process.h"
#include "support/process_runner.h"
#include "support/resized_game.h"
#include "support/tmux_pane.h"
#include "support/tools.h"

namespace {

using std::chrono::milliseconds;

support::HistoryRows linesOf(const std::string& text) {
  std::stringstream lines(text);
  support::HistoryRows out;
  for (std::string line; std::getline(lines, line);) {
    line.erase(line.find_last_not_of(' ') + 1);
    out.push_back(line);
  }
  return out;
}

class ResizeInTmux : public testing::Test {
 protected:
  void SetUp() override {
    BC_NEED_TOOL("tmux");
    pane_.emplace();
  }

  // Runs `command` in place of the pane's shell and waits for the game's
  // banner in the history.
  void start(const std::string& command, const std::function<support::HistoryRows()>& history) {
    pane_->type("exec " + command);
    pane_->press("Enter");
    const auto end = std::chrono::steady_clock::now() + milliseconds(10000);
    while (std::chrono::steady_clock::now() < end) {
      for (const std::string& row : history()) {
        if (row.rfind("*****", 0) == 0) return;
      }
      std::this_thread::sleep_for(milliseconds(100));
    }
    FAIL() << "the game did not start";
  }

  support::ResizedTerminal terminal(std::function<support::HistoryRows()> history) {
    return {[this](const std::string& line) {
              pane_->type(line);
              pane_->press("Enter");
            },
            [this](support::WindowSize size) {
              pane_->tmux({"resize-window", "-t", "test:main", "-x", std::to_string(size.columns),
                           "-y", std::to_string(size.rows)});
            },
            std::move(history)};
  }

  support::HistoryRows paneHistory() const {
    return linesOf(pane_->tmux({"capture-pane", "-p", "-S", "-", "-t", "test:main"}));
  }

  std::optional<support::TmuxPane> pane_;
};

TEST_F(ResizeInTmux, TallerShorterNarrowerAndBackKeepTheHistoryWhole) {
  start(support::gameBinary(), [this] { return paneHistory(); });
  support::playAndResize(terminal([this] { return paneHistory(); }),
                         support::LongRows::notNarrowed);
}

// screen's sockets in a folder of the test's own (mode 700, as screen wants).
// A screen whose terminal goes away ends (autodetach off), and the test
// ends it itself too.
TEST_F(ResizeInTmux, TallerShorterNarrowerAndBackKeepTheHistoryWholeInScreen) {
  BC_NEED_TOOL("screen");
  const std::string sockets = pane_->dir() + "/screens";
  ASSERT_EQ(::mkdir(sockets.c_str(), 0700), 0);
  const std::string config = pane_->dir() + "/screenrc";
  std::ofstream(config) << "defscrollback 1000\nstartup_message off\nautodetach off\n";
  const std::string copy = pane_->dir() + "/hardcopy";
  const auto command = [&](const std::vector<std::string>& args) {
    support::ChildOptions options;
    options.environment = {"SCREENDIR=" + sockets};
    std::vector<std::string> all = {"screen", "-S", "bc", "-X"};
    all.insert(all.end(), args.begin(), args.end());
    support::runCommand(all, milliseconds(5000), options);
  };
  const struct Quit {
    std::function<void()> quit;
    ~Quit() { quit(); }
  } quit{[&] { command({"quit"}); }};
  const auto history = [&] {
    std::remove(copy.c_str());
    command({"hardcopy", "-h", copy});
    std::string text;
    const auto end = std::chrono::steady_clock::now() + milliseconds(3000);
    while ((text = support::fileText(copy)).empty() && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(milliseconds(50));
    }
    return linesOf(text);
  };
  start("env SCREENDIR=" + sockets + " screen -S bc -c " + config + " " + support::gameBinary(),
        history);
  support::playAndResize(terminal(history), support::LongRows::narrowed);
}

// dvtm in the pane, the game its only window (TERM=dvtm). dvtm's copy mode
// (Ctrl-g e) hands its history and screen to $DVTM_EDITOR as a file: the
// editor here copies it out and fails, so that nothing is pasted. The copy
// leaves out the cells that were never written, the blank the game's
// cursor steps over after each prompt among them: those rows are read with
// it put back.
TEST_F(ResizeInTmux, TallerShorterNarrowerAndBackKeepTheHistoryWholeInDvtm) {
  BC_NEED_TOOL("dvtm");
  const std::string dump = pane_->dir() + "/dvtm-history";
  const std::string editor = pane_->dir() + "/copy-out";
  const std::string editorParent = dump + ".pid";
  std::ofstream(editor) << "#!/bin/sh\nfor f; do :; done\necho $PPID >" << editorParent
                        << "\ncp \"$f\" " << dump << ".part && mv " << dump << ".part " << dump
                        << "\nexit 1\n";
  ASSERT_EQ(::chmod(editor.c_str(), 0755), 0);
  const auto history = [&] {
    std::remove(dump.c_str());
    pane_->press("C-g");
    pane_->type("e");
    std::string text;
    const auto end = std::chrono::steady_clock::now() + milliseconds(3000);
    while ((text = support::fileText(dump)).empty() && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(milliseconds(50));
    }
    // Keys typed while the copy mode is still on would not reach the game:
    // the copy is taken once dvtm has reaped the editor's parent, its
    // dvtm-editor, and a second after (with 200 ms, one run in eight lost
    // every key typed from the third guess after it).
    const support::HistoryRows pid = linesOf(support::fileText(editorParent));
    const std::string parent = pid.empty() ? std::string() : "/proc/" + pid[0];
    while (!parent.empty() && std::filesystem::exists(parent) &&
           std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(milliseconds(20));
    }
    std::this_thread::sleep_for(milliseconds(1000));
    support::HistoryRows rows = linesOf(text);
    for (std::string& row : rows) {
      if (row.size() > 1 && row[0] == '?' && row[1] != ' ') row.insert(1, " ");
    }
    return rows;
  };
  start("env DVTM_EDITOR=" + editor + " dvtm -M -h 1000 " + support::gameBinary(), history);
  support::playAndResize(terminal(history), support::LongRows::narrowed);
}

}  // namespace
