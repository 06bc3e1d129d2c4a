#include "platform/keys/tty_keyboard.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>

#include "console/way_out.h"
#include "platform/keys/queue_watch.h"
#include "platform/terminal/terminal.h"

namespace platform {
namespace {

using Clock = KeyDecoder::Clock;

}  // namespace

TtyKeyboard::TtyKeyboard(Terminal& terminal, Waiter& waiter, const Codeset& codeset,
                         const Sequences& sequences)
    : fd_(terminal.fd()), decoder_(codeset), waiter_(waiter), session_(terminal) {
  for (const auto& [bytes, key] : sequences) decoder_.addSequence(bytes, key);
  // The room is taken now, so that reading the answers on a way out does
  // not have to allocate.
  held_.reserve(kRoomForKeys);
}

void TtyKeyboard::readKeys(std::vector<console::KeyEvent>& keys) {
  const std::size_t before = keys.size();
  moveHeldTo(keys);
  while (keys.size() == before && readStep(keys)) {
  }
}

void TtyKeyboard::moveHeldTo(std::vector<console::KeyEvent>& keys) {
  if (held_.empty()) return;
  keys.insert(keys.end(), held_.begin(), held_.end());
  held_.clear();
}

// The wait ends at a sequence's deadline, and while the frame is held for a
// resize's report at the report's limit, so that the next tick repaints.
bool TtyKeyboard::readStep(std::vector<console::KeyEvent>& keys) {
  Waiter::Deadline until;
  const auto sooner = [&](Clock::time_point t) { until = until ? std::min(*until, t) : t; };
  if (decoder_.pending()) sooner(decoder_.deadline());
  if (report_ != nullptr && report_->holds(Clock::now())) sooner(report_->deadline());
  return finishWait(waiter_.wait(fd_, POLLIN, until), keys);
}

bool TtyKeyboard::keyWaiting() {
  if (!held_.empty()) return true;
  knownQueued_ = queuedBytes();
  return knownQueued_ > 0;
}

void TtyKeyboard::discardTypeahead() {
  // While a reply is owed the queue is read instead of flushed, so that the
  // reply is still taken when it is there.
  if (owesReply()) {
    dropQueued();
  } else {
    ::tcflush(fd_, TCIFLUSH);
  }
  held_.clear();
  decoder_.reset();
  knownQueued_ = 0;
}

void TtyKeyboard::waitForNewKey(std::optional<std::chrono::milliseconds> limit) {
  const KeySignalsOff everyKeyEndsTheWait(fd_);
  const Waiter::Deadline end = limit ? Waiter::Deadline(Clock::now() + *limit) : std::nullopt;
  // Signals end it too: they are for the caller that acts on them.
  if (!leaveForFinalWait()) return;
  if (waitPastLateReplies(end) != KeyboardSession::LateReplies::done) return;
  if (QueueWatch(fd_, waiter_).next(end) == QueueWatch::Seen::hungUp) hangUp();
}

// A key that came right behind the fence's reply was read with it: it ends
// the wait, since it cannot be left queued.
bool TtyKeyboard::leaveForFinalWait() {
  leaveKeypadMode(true);
  return !leaveProtocol(true);
}

bool TtyKeyboard::readableBy(Waiter::Clock::time_point end) {
  return waiter_.waitLeavingSignals(fd_, POLLIN, end) == Waiter::Woken::ready;
}

bool TtyKeyboard::queuedBy(int count, Waiter::Clock::time_point end) {
  while (queuedBytes() < count) {
    if (Clock::now() >= end) return false;
    waiter_.waitForArrival(
        fd_, end, [&] { return queuedBytes() >= count; }, false);
  }
  return true;
}

// Reads what is queued now, and the answers still owed (the start-up
// queries' among them) as they come, so that none reaches the shell.
void TtyKeyboard::leaveProtocolForStop(bool foreground) {
  const bool pushed = session_.pushed();
  session_.leaveForStop();
  if (!foreground || (!pushed && !owesReply())) return;
  const std::size_t held = held_.size();
  drainPositionReport();
  session_.readOwed(*this);
  dropQueued();
  if (pushed) held_.resize(held);
}

void TtyKeyboard::dropQueued() {
  for (int queued = queuedBytes(); queued > 0; --queued) {
    if (readByte() != 1) return;
  }
}

// Waits for one byte, or for the deadline, and decodes.
bool TtyKeyboard::readStepBy(Waiter::Deadline end, bool signals) {
  Waiter::Deadline until = end;
  const auto sooner = [&](Clock::time_point t) { until = until ? std::min(*until, t) : t; };
  if (decoder_.pending()) sooner(decoder_.deadline());
  if (report_ != nullptr && report_->holds(Clock::now())) sooner(report_->deadline());
  const Waiter::Woken woken =
      signals ? waiter_.wait(fd_, POLLIN, until) : waiter_.waitLeavingSignals(fd_, POLLIN, until);
  return finishWait(woken, held_);
}

bool TtyKeyboard::pressedSince(std::size_t from) const {
  return std::any_of(held_.begin() + static_cast<std::ptrdiff_t>(from), held_.end(),
                     [](const console::KeyEvent& key) { return !key.released; });
}

// A terminal that has hung up also reads as ready; what it had queued is
// gone with it.
bool TtyKeyboard::finishWait(Waiter::Woken woken, std::vector<console::KeyEvent>& keys) {
  if (woken == Waiter::Woken::hungUp) hangUp();
  if (woken == Waiter::Woken::ready) readOneByte(keys);
  if (woken == Waiter::Woken::timeout) expireHeld(keys);
  return woken != Waiter::Woken::signalled;
}

void TtyKeyboard::readOneByte(std::vector<console::KeyEvent>& keys) {
  const ssize_t n = decodeByte(keys);
  if (n < 0 && stopIfInBackground()) return;
  if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) hangUp();
}

// A read from the background fails, since SIGTTIN is blocked: the stop the
// system would have made is raised, and taken where the program waits next
// (where an orphaned group, which cannot stop, ends). True when it was.
// A terminal that has gone (no group at all) is a hang-up instead.
bool TtyKeyboard::stopIfInBackground() const {
  if (errno != EIO) return false;
  const pid_t group = ::tcgetpgrp(fd_);
  errno = EIO;
  if (group < 0 || group == ::getpgrp()) return false;
  ::raise(SIGTTIN);
  return true;
}

ssize_t TtyKeyboard::readByte() {
  return decodeByte(held_);
}

// Reads one byte and decodes it into `keys`, taking the replies it
// completes; gives what read() gave.
ssize_t TtyKeyboard::decodeByte(std::vector<console::KeyEvent>& keys) {
  unsigned char byte = 0;
  const ssize_t n = ::read(fd_, &byte, 1);
  if (n != 1) return n;
  if (knownQueued_ > 0) --knownQueued_;
  decoder_.expectPositionReport(positionReportOwed());
  decoder_.feed(byte, Clock::now(), keys);
  handReplies();
  return n;
}

// Replies come in the order they were asked for; a device attributes reply
// is the keyboard protocol's while it owes one (it asks first: at start,
// and at a way out after the position report is read), else the fence of
// the position report.
void TtyKeyboard::handReplies() {
  const std::vector<console::Position> positions = decoder_.takePositions();
  std::size_t next = 0;
  for (const TerminalReply reply : decoder_.takeReplies()) {
    if (reply == TerminalReply::cursorPosition) {
      if (report_ != nullptr && next < positions.size()) report_->takePosition(positions[next]);
      ++next;
    } else if (reply == TerminalReply::deviceAttributes && !session_.owesReply() &&
               positionReportOwed()) {
      report_->takeFence();
      noteReportFences();
    } else {
      session_.handle(reply);
    }
  }
}

// Reads up to the fence of a position report still owed, for at most the
// time an answer is waited for; keys read meanwhile are held.
void TtyKeyboard::drainPositionReport() {
  const Clock::time_point end = Clock::now() + fenceLimit();
  while (positionReportOwed()) {
    if (!readableBy(end)) return;
    if (readByte() != 1 && errno != EINTR) return;
  }
}

void TtyKeyboard::expireHeld(std::vector<console::KeyEvent>& keys) {
  decoder_.expire(Clock::now(), keys);
}

int TtyKeyboard::queuedBytes() const {
  int count = 0;
  return ::ioctl(fd_, FIONREAD, &count) == 0 ? count : 0;
}

void TtyKeyboard::hangUp() {
  console::leaveBy(console::WayOutKind::hangUp);
}

}  // namespace platform
