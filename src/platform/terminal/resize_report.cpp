#include "platform/terminal/resize_report.h"

namespace platform {

const char* ResizeReport::ask(Clock::time_point now, std::chrono::milliseconds limit,
                              console::Position size) {
  // Fences overdue past the last limit are not waited for: a terminal that
  // never answers them would otherwise keep every later report from being
  // taken as the newest query's.
  if (now >= deadline_) fencesOwed_ = 0;
  state_ = State::asked;
  ++fencesOwed_;
  deadline_ = now + limit;
  size_ = size;
  return kQuery;
}

// A report that lies outside the size asked for is no report of this
// terminal's cursor (one that counts from 0 gives a row or column 0).
void ResizeReport::takePosition(console::Position at) {
  if (!awaitsPosition()) return;
  const bool inside =
      at.row >= 1 && at.row <= size_.row && at.column >= 1 && at.column <= size_.column;
  state_ = inside ? State::answered : State::unanswered;
  at_ = at;
}

// The newest query's fence without its report: the terminal gives none.
void ResizeReport::takeFence() {
  if (fencesOwed_ == 0) return;
  if (--fencesOwed_ == 0 && state_ == State::asked) state_ = State::unanswered;
}

bool ResizeReport::holds(Clock::time_point now) const {
  return state_ == State::asked && now < deadline_;
}

std::optional<console::Position> ResizeReport::take() {
  const State was = state_;
  state_ = State::idle;
  if (was == State::answered) return at_;
  return std::nullopt;
}

}  // namespace platform
