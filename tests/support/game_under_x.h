#pragma once
// A test of the game in a real terminal emulator under X: skipped where the
// machine lacks what the terminal needs, failed where CI must run it. The
// shell in the terminal runs the game from a script at midnight (its secret
// is then 7641) and records the terminal's settings before and after it and
// its exit status, in the files "before", "after" and "status".

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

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

  // Writes the script "play" that runs the game with the environment's
  // entries exported, and types its name at the shell.
  void typePlay(const std::vector<std::string>& environment = {}) {
    std::ofstream play(path("play"));
    play << "stty -g >before\n";
    for (const std::string& entry : environment) play << "export '" << entry << "'\n";
    play << "TZ=UTC FAKETIME_DONT_FAKE_MONOTONIC=1 faketime -f '2026-12-22 00:00:00' "
         << gameBinary() << "\necho $? >status\nstty -g >after\n";
    play.close();
    terminal_->typeLine("sh play");
  }

 private:
  std::optional<XTerminal> terminal_;
};

}  // namespace support
