#pragma once
// The terminal's own word on where a resize left its rows: after the size
// has settled the program asks for the cursor's position (`CSI 6 n`), moves
// the cursor home and asks again, with a device attributes query (`CSI c`)
// behind them as a fence, and holds the repaint until both reports are
// read, the fence comes without them, or the report's time limit passes.
// How far the cursor's row moved is how far the terminal moved its rows
// (resize_history.h).
//
//   ResizeReport report;
//   write(report.ask(now, limit, size));        // the frame is held
//   ... report.takePosition(at) / report.takeFence() as the replies come ...
//   if (!report.holds(now) && report.settled()) use(report.take());
//
// Not every terminal counts its reports from 1 (dvtm counts row and column
// from 0), and a column cannot tell which: terminals move the cursor's
// column on a resize, each its own way (tmux one column left, kitty into
// column 1). The second report is of the one place the program knows the
// cursor stands, the home cell, so it says how the terminal counts:
// reportedAt() states the rule.
//
// Queries may overlap (a resize while a report is owed): the replies come in
// order, so the reports an older query still owes are dropped before the
// newest query's are taken. A terminal that never sends the fence (dvtm
// answers no device attributes query) is not waited for past the limit: the
// fence is owed only until then.

#include <chrono>
#include <optional>
#include <string>

#include "console/position.h"

namespace platform {

class ResizeReport {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr const char* kQuery = "\x1b[6n\x1b[H\x1b[6n\x1b[c";

  // Whether a terminal can be asked: its terminfo entry moves the cursor
  // with ANSI sequences (`moveTo`, the entry's cup), as the query does. One that
  // answers neither report nor fence costs one hold of the limit per
  // resize, and its rows are then taken to move as tmux moves them.
  static bool canAsk(const std::string& moveTo);

  // Where the cursor stood, from the report of it (`at`) and the report of
  // the home cell (`home`) in a terminal of `size` (rows, columns): `home`
  // 1;1 means the terminal counts from 1, 0;0 from 0, and `at` is read so;
  // a home report of any other cell (a scroll region's, or no terminal's
  // report at all) tells nothing, and neither does a cursor outside the
  // size once read. Nothing then.
  static std::optional<console::Position> reportedAt(console::Position at, console::Position home,
                                                     console::Position size);

  // The query to send now for a terminal of `size` (rows, columns). The
  // frame is held until both reports, the fence, or `limit` from `now`.
  const char* ask(Clock::time_point now, std::chrono::milliseconds limit, console::Position size);
  // Whether a fence is still to come at `now` (not past the newest query's
  // limit): until then a position report is a reply, not a key, and a way
  // out reads up to it.
  bool owed(Clock::time_point now) const { return fencesOwed_ > 0 && now < deadline_; }
  bool owed() const { return owed(Clock::now()); }
  // How many of its fences the terminal still owes.
  int fencesOwed() const { return fencesOwed_; }
  // Whether the newest query still waits for a position report.
  bool awaitsPosition() const { return state_ == State::asked; }
  // A position report has been read.
  void takePosition(console::Position at);
  // A device attributes reply has been read, while owed().
  void takeFence();

  // Whether the frame is held at `now`: the newest query is neither
  // answered nor past its limit.
  bool holds(Clock::time_point now) const;
  // When the hold ends at the latest (while it holds).
  Clock::time_point deadline() const { return deadline_; }
  // Whether a query's outcome waits to be taken.
  bool settled() const { return state_ != State::idle; }
  // The outcome, once the hold is over: the position reported (counted from
  // 1), or nothing when the terminal gave none in time or a wrong one. Back
  // to idle.
  std::optional<console::Position> take();

 private:
  enum class State { idle, asked, answered, unanswered };
  static constexpr int kReports = 2;  // the cursor's, then the home cell's

  State state_ = State::idle;
  int fencesOwed_ = 0;
  int reportsBefore_ = 0;  // reports an older query still owes
  int reportsTaken_ = 0;   // of the newest query
  Clock::time_point deadline_{};
  console::Position size_;
  console::Position at_;
};

}  // namespace platform
