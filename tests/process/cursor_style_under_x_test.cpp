// The cursor's style before and after a game, in a real xterm, mlterm and
// rxvt-unicode on a private X server. A script in the terminal sets the
// player's own style, asks the terminal for it (DECRQSS) before and after
// the game, and keeps each answer in a file. xterm and mlterm report the
// style, which the game asks for at start and puts back at the end;
// rxvt-unicode reports none, and gets the steady block it starts with.

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

#include "support/game_under_x.h"
#include "support/process_runner.h"
#include "support/tmux_pane.h"
#include "support/x_terminal.h"

namespace {

// Asks the terminal for its cursor style, then for its device attributes,
// which every terminal answers, and keeps what comes back in the file $1.
const char kAskScript[] =
    "saved=$(stty -g)\n"
    "stty -icanon -echo min 0 time 10\n"
    "printf '\\033P$q q\\033\\\\\\033[c'\n"
    "cat >\"$1\"\n"
    "stty \"$saved\"\n";

// The terminal's report in an answer file: DCS ... ST, or empty.
std::string reportIn(const std::string& answers) {
  const size_t start = answers.find("\x1bP");
  if (start == std::string::npos) return {};
  const size_t end = answers.find("\x1b\\", start);
  return end == std::string::npos ? answers.substr(start) : answers.substr(start, end + 2 - start);
}

template <support::TerminalKind kKind>
class CursorStyleUnderX : public support::GameUnderX<kKind> {
 protected:
  using support::GameUnderX<kKind>::log;
  using support::GameUnderX<kKind>::waitForLog;

  // Sets the player's style (none: the terminal's own), asks for it, plays a
  // game that gives up at once, and asks again; gives the bytes the game
  // sent from its last line on.
  std::string playBetweenTwoReports(std::optional<int> playersStyle) {
    support::XTerminal& t = this->terminal();
    std::ofstream(this->path("ask")) << kAskScript;
    std::ofstream play(this->path("play"));
    if (playersStyle) play << "printf '\\033[" << *playersStyle << " q'\n";
    play << "sh ask style-before\n"
         << support::gameBinary() << "\necho $? >status\n"
         << "sh ask style-after\n";
    play.close();
    t.typeLine("sh play");
    if (!waitForLog("Отгадайте строку")) return {};
    t.typeLine("0");
    if (!waitForLog("Вы сдаётесь")) return {};
    const size_t end = log().find("Вы сдаётесь");
    t.type("e");
    EXPECT_EQ(t.waitForFile("status"), "0\n");
    t.waitForFile("style-after");
    const std::string sent = log().substr(end);
    return sent.substr(0, sent.find("\x1bP$q"));
  }
  std::string report(const std::string& file) const {
    return reportIn(support::fileText(this->path(file)));
  }
};

class XtermCursorStyleUnderX : public CursorStyleUnderX<support::TerminalKind::xterm> {};
class MltermCursorStyleUnderX : public CursorStyleUnderX<support::TerminalKind::mlterm> {};
class UrxvtCursorStyleUnderX : public CursorStyleUnderX<support::TerminalKind::urxvt> {};

// A blinking underline, which no entry's Se gives.
constexpr int kPlayersStyle = 3;
const std::string kReport = "\x1bP1$r3 q\x1b\\";

TEST_F(XtermCursorStyleUnderX, ThePlayersStyleIsBackAfterTheGame) {
  const std::string end = playBetweenTwoReports(kPlayersStyle);
  ASSERT_EQ(report("style-before"), kReport) << "xterm reports the style it was given";
  EXPECT_EQ(report("style-after"), kReport);
  EXPECT_NE(end.find("\x1b[3 q"), std::string::npos) << testing::PrintToString(end);
}

TEST_F(MltermCursorStyleUnderX, ThePlayersStyleIsBackAfterTheGame) {
  const std::string end = playBetweenTwoReports(kPlayersStyle);
  ASSERT_EQ(report("style-before"), kReport) << "mlterm reports the style it was given";
  EXPECT_EQ(report("style-after"), kReport);
  EXPECT_NE(end.find("\x1b[3 q"), std::string::npos) << testing::PrintToString(end);
}

// rxvt-unicode answers no DECRQSS: the game ends with its steady block,
// never with DECSCUSR 0, which blinks there.
TEST_F(UrxvtCursorStyleUnderX, TheSteadyBlockItStartsWithIsBackAfterTheGame) {
  const std::string end = playBetweenTwoReports(std::nullopt);
  EXPECT_EQ(report("style-before"), "") << "rxvt-unicode reports no style";
  EXPECT_NE(end.find("\x1b[2 q"), std::string::npos) << testing::PrintToString(end);
  EXPECT_EQ(end.find("\x1b[0 q"), std::string::npos) << testing::PrintToString(end);
}

}  // namespace
