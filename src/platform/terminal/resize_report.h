#pragma once
// The terminal's own word on where a resize left its rows: after the size
// has settled the program asks for the cursor's position (`CSI 6 n`) with a
// device attributes query (`CSI c`) behind it as a fence, and holds the
// repaint until the report is read, the fence comes without one, or the
// report's time limit passes. How far the cursor's row moved is how far the
// terminal moved its rows (resize_history.h).
//
//   ResizeReport report;
//   write(report.ask(now, limit));              // the frame is held
//   ... report.takePosition(at) / report.takeFence() as the replies come ...
//   if (!report.holds(now) && report.settled()) use(report.take());
//
// Queries may overlap (a resize while a report is owed): the replies come in
// order, so a position is taken only while the newest query's fence is the
// one owed, and an older query's report is dropped.

#include <chrono>
#include <optional>

#include "console/position.h"

namespace platform {

class ResizeReport {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr const char* kQuery = "\x1b[6n\x1b[c";

  // The query to send now for a terminal of `size` (columns, rows); a report
  // taken later that lies outside it is refused. The frame is held until
  // the report, the fence, or `limit` from `now`.
  const char* ask(Clock::time_point now, std::chrono::milliseconds limit, console::Position size);
  // Whether a fence is still to come: until then a position report is a
  // reply, not a key, and a way out reads up to it.
  bool owed() const { return fencesOwed_ > 0; }
  // How many of its fences the terminal still owes.
  int fencesOwed() const { return fencesOwed_; }
  // Whether the newest query still waits for its position report.
  bool awaitsPosition() const { return state_ == State::asked && fencesOwed_ == 1; }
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
  // The outcome, once the hold is over: the position reported, or nothing
  // when the terminal gave none in time or a wrong one. Back to idle.
  std::optional<console::Position> take();

 private:
  enum class State { idle, asked, answered, unanswered };

  State state_ = State::idle;
  int fencesOwed_ = 0;
  Clock::time_point deadline_{};
  console::Position size_;
  console::Position at_;
};

}  // namespace platform
