#pragma once
// A game resized in a real terminal: 12 guesses typed at the prompt (each
// with a repeated digit, so never the secret, and each different, so that
// their order shows), then the window made taller, shorter, narrower and
// back while the game waits at its prompt. The terminal's history followed
// by its screen must hold every row of the game once and in order after it,
// and the prompt must stay on the screen at every size.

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

// Taller, shorter, narrower and back.
const std::vector<WindowSize>& resizeSteps();

// Types the guesses into the game started already, waits for the last
// prompt, then takes each size in turn; checks the history as above (a
// test failure where it does not hold).
void playAndResize(const ResizedTerminal& terminal);

}  // namespace support
