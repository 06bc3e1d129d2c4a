#include "platform/terminal/resize_report.h"

namespace platform {

bool ResizeReport::canAsk(const std::string& moveTo) {
  return moveTo.rfind("\x1b[", 0) == 0;
}

std::optional<console::Position> ResizeReport::reportedAt(console::Position at,
                                                          console::Position home,
                                                          console::Position size) {
  int from = 0;
  if (home == console::Position{1, 1}) {
    from = 1;
  } else if (home != console::Position{0, 0}) {
    return std::nullopt;
  }
  const console::Position read{at.row + 1 - from, at.column + 1 - from};
  const bool inside =
      read.row >= 1 && read.row <= size.row && read.column >= 1 && read.column <= size.column;
  if (!inside) return std::nullopt;
  return read;
}

const char* ResizeReport::ask(Clock::time_point now, std::chrono::milliseconds limit,
                              console::Position size) {
  // Replies overdue past the last limit are not waited for: a terminal that
  // never sends them would otherwise keep every later report from being
  // taken as the newest query's.
  if (now >= deadline_) {
    fencesOwed_ = 0;
    reportsBefore_ = 0;
  } else if (state_ == State::asked) {
    reportsBefore_ += kReports - reportsTaken_;
  }
  state_ = State::asked;
  reportsTaken_ = 0;
  ++fencesOwed_;
  deadline_ = now + limit;
  size_ = size;
  return kQuery;
}

void ResizeReport::takePosition(console::Position at) {
  if (!awaitsPosition()) return;
  if (reportsBefore_ > 0) {
    --reportsBefore_;
    return;
  }
  if (++reportsTaken_ < kReports) {
    at_ = at;
    return;
  }
  const std::optional<console::Position> read = reportedAt(at_, at, size_);
  state_ = read ? State::answered : State::unanswered;
  if (read) at_ = *read;
}

// An older query's fence while its reports are still owed: they are not
// coming. The newest query's fence without both reports: the terminal
// gives none.
void ResizeReport::takeFence() {
  if (fencesOwed_ == 0) return;
  --fencesOwed_;
  if (reportsBefore_ > 0) {
    reportsBefore_ = 0;
    return;
  }
  if (fencesOwed_ == 0 && state_ == State::asked) state_ = State::unanswered;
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
