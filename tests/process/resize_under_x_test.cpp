// Resizes in real terminal windows under X while the game waits at its
// prompt (support/resized_game.h): each terminal moves its rows in its own
// way (resize_history.h has what each was seen to do), and the game follows
// them from the terminal's own cursor report. One report is asked for each
// size the window settles at, and no more than one for each size.

#include <gtest/gtest.h>

#include "support/game_under_x.h"
#include "support/resized_game.h"
#include "support/x_terminal.h"

namespace {

template <support::TerminalKind kKind>
class ResizeUnderX : public support::GameUnderX<kKind> {
 protected:
  void playAndResize() {
    this->typePlay();
    support::XTerminal& terminal = this->terminal();
    support::playAndResize(
        {[&](const std::string& line) { terminal.typeLine(line); },
         [&](support::WindowSize size) { terminal.resize(size.columns, size.rows); },
         [&] { return terminal.history(); }},
        support::LongRows::narrowed);
    support::expectReportsAsked(this->log(), support::LongRows::narrowed);
  }
};

using XtermResizeUnderX = ResizeUnderX<support::TerminalKind::xterm>;
using KittyResizeUnderX = ResizeUnderX<support::TerminalKind::kitty>;
using UrxvtResizeUnderX = ResizeUnderX<support::TerminalKind::urxvt>;

TEST_F(XtermResizeUnderX, TallerShorterNarrowerAndBackKeepTheHistoryWhole) {
  playAndResize();
}

TEST_F(KittyResizeUnderX, TallerShorterNarrowerAndBackKeepTheHistoryWhole) {
  playAndResize();
}

TEST_F(UrxvtResizeUnderX, TallerShorterNarrowerAndBackKeepTheHistoryWhole) {
  playAndResize();
}

}  // namespace
