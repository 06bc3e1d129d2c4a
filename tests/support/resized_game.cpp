#include "support/resized_game.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "support/x_terminal.h"

namespace support {
namespace {

using std::chrono::milliseconds;

constexpr int kGuesses = 12;
const std::string kPrompt = "?";

std::string guess(int i) {
  return "11" + std::to_string(i / 10) + std::to_string(i % 10);
}

// The rows from the game's banner on (its first row of stars: a terminal
// whose dump garbles Cyrillic keeps those), trailing blank rows left out.
HistoryRows fromBanner(const HistoryRows& rows) {
  const auto banner = std::find_if(
      rows.begin(), rows.end(), [](const std::string& row) { return row.rfind("*****", 0) == 0; });
  HistoryRows out(banner, rows.end());
  while (!out.empty() && out.back().empty()) out.pop_back();
  return out;
}

std::string numbered(const HistoryRows& rows) {
  std::string out;
  for (size_t i = 0; i < rows.size(); ++i) out += std::to_string(i + 1) + "|" + rows[i] + "\n";
  return out;
}

// The opening's four rows, each guess with its score and a blank row, then
// the prompt.
bool wholeGame(const HistoryRows& rows) {
  if (rows.size() != static_cast<size_t>(4 + 3 * kGuesses + 1) || rows.back() != kPrompt) {
    return false;
  }
  for (int i = 0; i < kGuesses; ++i) {
    if (rows[static_cast<size_t>(4 + 3 * i)] != kPrompt + " " + guess(i)) return false;
  }
  return true;
}

HistoryRows waitForWholeGame(const ResizedTerminal& terminal) {
  const auto end = std::chrono::steady_clock::now() + milliseconds(20000);
  HistoryRows seen;
  do {
    seen = fromBanner(terminal.history());
    if (wholeGame(seen)) break;
    std::this_thread::sleep_for(milliseconds(200));
  } while (std::chrono::steady_clock::now() < end);
  return seen;
}

// The guesses typed before each group of sizes; a dragged group takes its
// sizes one right after another, as a window dragged by its edge does, and
// settles only at the last (a size of its own: kitty sends nothing for a
// drag that ends where it began).
struct Round {
  int guesses;
  std::vector<WindowSize> sizes;
  bool dragged = false;
};

std::vector<WindowSize> dragDownAndBack() {
  std::vector<WindowSize> out;
  for (int rows = 24; rows >= 18; --rows) out.push_back({80, rows});
  for (int rows = 19; rows <= 22; ++rows) out.push_back({80, rows});
  return out;
}

const Round kRounds[] = {
    {2, {{40, 25}, {80, 25}}},
    {kGuesses - 2, {{80, 30}, {80, 22}, {60, 22}, {80, 25}}},
    {0, dragDownAndBack(), true},
};

bool skipped(const Round& round, LongRows longRows) {
  return &round == kRounds && longRows == LongRows::notNarrowed;
}

void checkPrompt(const ResizedTerminal& terminal, WindowSize size) {
  SCOPED_TRACE(std::to_string(size.columns) + "x" + std::to_string(size.rows));
  std::this_thread::sleep_for(milliseconds(1000));  // the resize, the report, the repaint
  const HistoryRows all = terminal.history();
  const auto shown = std::min<long>(size.rows, static_cast<long>(all.size()));
  const HistoryRows screen(all.end() - shown, all.end());
  EXPECT_NE(std::find(screen.begin(), screen.end(), kPrompt), screen.end())
      << "the prompt off the screen:\n"
      << numbered(screen);
}

}  // namespace

// The first round narrows the window over the opening's long rows.
ReportsExpected reportsExpected(LongRows longRows) {
  ReportsExpected out;
  for (const Round& round : kRounds) {
    if (skipped(round, longRows)) continue;
    out.least += round.dragged ? 1 : round.sizes.size();
    out.most += round.sizes.size();
  }
  return out;
}

void expectReportsAsked(const std::string& sent, LongRows longRows) {
  const size_t reports = occurrences(sent, "\x1b[6n\x1b[H\x1b[6n");
  const ReportsExpected expected = reportsExpected(longRows);
  EXPECT_GE(reports, expected.least) << "a report for each size the window settled at";
  EXPECT_LE(reports, expected.most) << "no more than one for each size";
}

// The rows are compared with the game as it should read where they are
// ASCII (the guesses, the prompt), so that a dump that garbles Cyrillic
// (screen's) still tells a row doubled or lost.
void playAndResize(const ResizedTerminal& terminal, LongRows longRows) {
  int typed = 0;
  for (const Round& round : kRounds) {
    for (int i = 0; i < round.guesses; ++i) terminal.typeLine(guess(typed++));
    std::this_thread::sleep_for(milliseconds(500));
    if (skipped(round, longRows)) continue;
    for (const WindowSize size : round.sizes) {
      terminal.resize(size);
      if (!round.dragged) checkPrompt(terminal, size);
    }
    if (round.dragged) checkPrompt(terminal, round.sizes.back());
  }
  const HistoryRows after = waitForWholeGame(terminal);
  EXPECT_TRUE(wholeGame(after)) << numbered(after);
}

}  // namespace support
