#pragma once
// A game resized in a real terminal while it waits at its prompt. Two
// guesses are typed (each with a repeated digit, so never the secret, and
// each different, so that their order shows); the window is made narrower
// while the opening's long rows are on the screen, and back (where the
// terminal's way allows: see LongRows); ten more guesses push the opening
// into the history, and the window is made taller, shorter, narrower and
// back; last it is dragged shorter row by row and partly back, many sizes
// in a row. The terminal's history followed by its screen must hold every
// row of the game once and in order after it, and the prompt must stay on
// the screen at every size it settles at.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace support {

using HistoryRows = std::vector<std::string>;

struct WindowSize {
  int columns;
  int rows;
};

// What the test does to the terminal it runs in.
struct ResizedTerminal {
  std::function<void(const std::string& line)> typeLine;  // the text, then Enter
  std::function<void(WindowSize size)> resize;
  std::function<HistoryRows()> history;  // the history, then the screen
};

// Whether the window is made narrower while rows wider than the new width
// are on the screen. tmux splits those rows and pushes the pieces that no
// longer fit into its history, keeping its cursor's row, while xterm and
// rxvt-unicode cut them and push nothing: the cursor's report is the same,
// so the game, which takes nothing to have moved, draws such a row again
// in tmux.
enum class LongRows { narrowed, notNarrowed };

// How many cursor reports the game asks for: one for each size the window
// settles at, and at most one for each size it takes.
struct ReportsExpected {
  size_t least = 0;
  size_t most = 0;
};
ReportsExpected reportsExpected(LongRows longRows);
// Checks the cursor reports the game asked for in what it sent (a test
// failure where there are too few or too many).
void expectReportsAsked(const std::string& sent, LongRows longRows);

// Types the guesses into the game started already, takes each size in
// turn, and checks the history as above (a test failure where it does not
// hold).
void playAndResize(const ResizedTerminal& terminal, LongRows longRows);

}  // namespace support
