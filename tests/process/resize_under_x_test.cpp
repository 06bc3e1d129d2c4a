// The terminal's height changed and back in real xterm and kitty windows
// while the game waits at its prompt after 12 guesses: xterm pulls rows
// back from its history when it grows, kitty adds blank rows, and both push
// their top rows into the history when they shrink. The history followed by
// the screen must still hold every row of the game once, in order, and
// while the window is smaller the prompt must stay on the screen.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "support/game_under_x.h"
#include "support/x_terminal.h"

namespace {

using Rows = std::vector<std::string>;
using std::chrono::milliseconds;

const std::string kBanner =
    "***************************** Быки и коровы *********************************";
const std::string kGuess = "1123";  // a repeated digit: never the secret, the game goes on
constexpr int kGuesses = 12;

// The rows from the game's banner on, trailing blank rows left out.
Rows fromBanner(const Rows& rows) {
  Rows out(std::find(rows.begin(), rows.end(), kBanner), rows.end());
  while (!out.empty() && out.back().empty()) out.pop_back();
  return out;
}

std::string numbered(const Rows& rows) {
  std::string out;
  for (size_t i = 0; i < rows.size(); ++i) out += std::to_string(i + 1) + "|" + rows[i] + "\n";
  return out;
}

// The game as it should read: the opening, each guess with its score and a
// blank row, then the prompt.
Rows wholeGame(const std::string& score) {
  Rows out = {kBanner, "", "Отгадайте строку из 4 символов: 0, 1, 2, 3, 4, 5, 6, 7, 8, 9", ""};
  for (int i = 0; i < kGuesses; ++i) out.insert(out.end(), {"? " + kGuess, score, ""});
  out.push_back("?");
  return out;
}

// Types the guesses into the game started already, then sets each height in
// turn.
void playAndResize(support::XTerminal& terminal, const std::vector<int>& heights) {
  const auto end = std::chrono::steady_clock::now() + milliseconds(20000);
  Rows seen;
  for (int i = 0; i < kGuesses; ++i) terminal.typeLine(kGuess);
  do {
    seen = fromBanner(terminal.history());
    if (seen.size() == wholeGame("").size() && seen.back() == "?") break;
    std::this_thread::sleep_for(milliseconds(100));
  } while (std::chrono::steady_clock::now() < end);
  ASSERT_EQ(seen.size(), wholeGame("").size()) << numbered(terminal.history());
  const Rows expected = wholeGame(seen[5]);
  ASSERT_EQ(seen, expected) << numbered(seen);
  for (const int rows : heights) {
    terminal.resizeRows(rows);
    std::this_thread::sleep_for(milliseconds(700));  // the resize, then the repaint
    const Rows all = terminal.history();
    ASSERT_GE(all.size(), static_cast<size_t>(rows));
    Rows screen(all.end() - std::min<long>(rows, static_cast<long>(all.size())), all.end());
    EXPECT_NE(std::find(screen.begin(), screen.end(), "?"), screen.end())
        << "the prompt off the screen at " << rows << " rows:\n"
        << numbered(screen);
  }
  const Rows after = fromBanner(terminal.history());
  EXPECT_EQ(after, expected) << numbered(after);
}

class XtermResizeUnderX : public support::GameUnderX<support::TerminalKind::xterm> {};
class KittyResizeUnderX : public support::GameUnderX<support::TerminalKind::kitty> {};

TEST_F(XtermResizeUnderX, AChangeOfHeightAndBackKeepsTheHistoryWhole) {
  typePlay();
  playAndResize(terminal(), {22, 25, 30, 25});
}

TEST_F(KittyResizeUnderX, AChangeOfHeightAndBackKeepsTheHistoryWhole) {
  typePlay();
  playAndResize(terminal(), {22, 25, 30, 25});
}

}  // namespace
