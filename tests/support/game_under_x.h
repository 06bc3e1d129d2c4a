#pragma once
// A test of the game in a real terminal emulator under X: skipped where the
// machine lacks what the terminal needs, failed where CI must run it. The
// shell in the terminal runs the game from a script at midnight (its secret
// is then 7641) and records the terminal's settings before and after it and
// its exit status, in the files "before", "after" and "status".

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "support/editor_key_cases.h"
#include "support/process_runner.h"
#include "support/x_terminal.h"

namespace support {

template <TerminalKind kKind>
class GameUnderX : public testing::Test {
 protected:
  void SetUp() override {
    const XTestVerdict verdict = xTestVerdict(XTerminal::missing(kKind));
    if (verdict.fail) FAIL() << verdict.reason;
    if (!verdict.reason.empty()) GTEST_SKIP() << verdict.reason;
    terminal_.emplace(kKind);
    if (!terminal_->ready()) FAIL() << "the terminal did not start";
  }

  XTerminal& terminal() { return *terminal_; }
  const XTerminal& terminal() const { return *terminal_; }
  std::string path(const std::string& name) const { return terminal_->path(name); }
  // Every byte the game sent the terminal so far.
  std::string log() const { return terminal_->received(); }
  // Polls the terminal's log until it holds the text.
  bool waitForLog(const std::string& text,
                  std::chrono::milliseconds limit = std::chrono::milliseconds(10000)) const {
    const auto end = std::chrono::steady_clock::now() + limit;
    do {
      if (log().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < end);
    ADD_FAILURE() << "the terminal was never sent \"" << text << "\"; it was sent:\n" << log();
    return false;
  }

  // Writes the script "play" that runs the game with the environment's
  // entries exported, and types its name at the shell.
  void typePlay(const std::vector<std::string>& environment = {}) {
    std::ofstream play(path("play"));
    play << "stty -g >before\n";
    for (const std::string& entry : environment) play << "export '" << entry << "'\n";
    // faketime names its shared files by its process id; files of the same
    // name that a killed wrapper left behind would stop it, so a stale pair
    // for the id it is about to take is removed first.
    play << "sh -c 'rm -f /dev/shm/sem.faketime_sem_$$ /dev/shm/faketime_shm_$$; "
         << "TZ=UTC FAKETIME_DONT_FAKE_MONOTONIC=1 exec faketime -f \"2026-12-22 00:00:00\" "
         << gameBinary() << "'\necho $? >status\nstty -g >after\n";
    play.close();
    terminal_->typeLine("sh play");
  }

  // Drives every case of the editor's table (editor_key_cases.h) at the
  // first prompt of the game, which is on row 5. What the terminal was sent
  // is replayed for the cursor, its shape and the bells; `shownRow` gives a
  // row as the terminal itself shows it, where it can tell. Each case ends
  // with the line erased (Ctrl-U), and its bells are counted once that shows.
  void driveEveryEditorKey(const std::function<std::string(int row)>& shownRow) {
    int row = 5;
    int bells = 0;
    for (const EditorKeyCase& c : editorKeyCases()) {
      if (!namesEveryKey(c, xKeysym)) continue;
      SCOPED_TRACE(c.name);
      for (const EditorStep& step : c.steps) {
        if (const auto* text = std::get_if<std::string>(&step)) {
          terminal_->type(*text);
        } else {
          terminal_->key({xKeysym(std::get<EditorKey>(step))});
        }
      }
      const std::string line = c.line.empty() ? "?" : "? " + c.line;
      const VtModel shown = waitForLine(row, line, c.scored ? -1 : c.index, shownRow);
      if (c.scored) {
        waitForLine(row + 3, "?", 0, shownRow);
        EXPECT_TRUE(isScoreLine(shownRow(row + 1))) << shownRow(row + 1);
        row += 3;
      } else {
        EXPECT_EQ(shown.cursorShape(), c.insert ? 2 : 4) << "2 is the block of insert mode";
        terminal_->key({"ctrl+u"});
      }
      const int rung = waitForLine(row, "?", 0, shownRow).bells();
      EXPECT_EQ(rung - bells, c.bells);
      bells = rung;
    }
  }

 private:
  // Polls until the row shows the line, both in the replayed bytes and in
  // the terminal, with the replayed cursor at the index in the line (-1:
  // anywhere); gives the last replay.
  VtModel waitForLine(int row, const std::string& line, int index,
                      const std::function<std::string(int row)>& shownRow) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      VtModel sent = replayedScreen(terminal_->received());
      const bool cursorThere =
          index < 0 || (sent.cursorRow() == row && sent.cursorColumn() == 3 + index);
      if ((VtModel::text(sent.row(row)) == line && cursorThere && shownRow(row) == line) ||
          std::chrono::steady_clock::now() > end) {
        EXPECT_EQ(VtModel::text(sent.row(row)), line) << "in the bytes sent";
        EXPECT_EQ(shownRow(row), line) << "on the terminal";
        if (index >= 0) {
          EXPECT_EQ(sent.cursorRow(), row) << "the cursor's row";
          EXPECT_EQ(sent.cursorColumn(), 3 + index) << "the cursor's column";
        }
        return sent;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }

  std::optional<XTerminal> terminal_;
};

}  // namespace support
