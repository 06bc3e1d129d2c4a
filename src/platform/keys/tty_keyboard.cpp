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
}

console::KeyEvent TtyKeyboard::readKey() {
  while (keys_.empty()) takeNext(std::nullopt);
  const console::KeyEvent key = keys_.front();
  keys_.pop_front();
  return key;
}

bool TtyKeyboard::keyWaiting() {
  return !keys_.empty() || queuedBytes() > 0;
}

void TtyKeyboard::discardTypeahead() {
  // While a reply is owed the queue is read instead of flushed, so that the
  // reply is still taken when it is there.
  if (owesReply()) {
    dropQueued();
  } else {
    ::tcflush(fd_, TCIFLUSH);
  }
  keys_.clear();
  decoder_.reset();
}

void TtyKeyboard::waitForNewKey(std::optional<std::chrono::milliseconds> limit) {
  const KeySignalsOff everyKeyEndsTheWait(fd_);
  leaveKeypadMode(true);
  // A key that came right behind the fence's reply was read with it: it
  // ends the wait, since it cannot be left queued.
  if (leaveProtocol(true)) return;
  const Waiter::Deadline end = limit ? Waiter::Deadline(Clock::now() + *limit) : std::nullopt;
  if (session_.owesReply() && !session_.waitPastLateReplies(*this, end)) return;
  if (QueueWatch(fd_, waiter_).waitForNewKey(end) == QueueWatch::Seen::hungUp) hangUp();
}

std::vector<console::KeyEvent> TtyKeyboard::takeTyped() {
  decoded_.clear();
  const int queued = queuedBytes();
  if (queued > 0) {
    std::vector<unsigned char> bytes(static_cast<size_t>(queued));
    const ssize_t n = ::read(fd_, bytes.data(), bytes.size());
    if (n < 0) stopIfInBackground();
    for (ssize_t i = 0; i < n; ++i) {
      decoder_.expectPositionReport(positionReportOwed());
      decoder_.feed(bytes[static_cast<size_t>(i)], Clock::now(), decoded_);
      handReplies();
    }
  } else if (readableWithoutBytes()) {
    hangUp();
  }
  if (decoder_.pending() && Clock::now() >= decoder_.deadline()) {
    decoder_.expire(Clock::now(), decoded_);
  }
  std::vector<console::KeyEvent> typed(keys_.begin(), keys_.end());
  keys_.clear();
  typed.insert(typed.end(), decoded_.begin(), decoded_.end());
  return typed;
}

// A terminal that reads as ready with nothing queued has hung up.
bool TtyKeyboard::readableWithoutBytes() const {
  pollfd fds{fd_, POLLIN, 0};
  return ::poll(&fds, 1, 0) > 0 && (fds.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

bool TtyKeyboard::readableBy(Waiter::Clock::time_point end) {
  return waiter_.wait(fd_, POLLIN, end) == Waiter::Woken::ready;
}

bool TtyKeyboard::queuedBy(int count, Waiter::Clock::time_point end) {
  while (queuedBytes() < count) {
    if (Clock::now() >= end) return false;
    waiter_.waitForArrival(fd_, end, [&] { return queuedBytes() >= count; });
  }
  return true;
}

// Reads what is queued now, and the answers still owed (the start-up
// queries' among them) as they come, so that none reaches the shell.
void TtyKeyboard::leaveProtocolForStop(bool foreground) {
  const bool pushed = session_.pushed();
  session_.leaveForStop();
  if (!foreground || (!pushed && !owesReply())) return;
  const std::size_t held = keys_.size();
  drainPositionReport();
  session_.readOwed(*this);
  dropQueued();
  if (pushed) keys_.resize(held);
}

void TtyKeyboard::dropQueued() {
  for (int queued = queuedBytes(); queued > 0; --queued) {
    if (takeByte() != 1) return;
  }
}

// Waits for one byte, or for the deadline, and decodes.
void TtyKeyboard::takeNext(Waiter::Deadline end) {
  Waiter::Deadline until = end;
  const auto sooner = [&](Clock::time_point t) { until = until ? std::min(*until, t) : t; };
  if (decoder_.pending()) sooner(decoder_.deadline());
  if (report_ != nullptr && report_->holds(Clock::now())) sooner(report_->deadline());
  takeWoken(waiter_.wait(fd_, POLLIN, until));
}

bool TtyKeyboard::pressedSince(std::size_t from) const {
  return std::any_of(keys_.begin() + static_cast<std::ptrdiff_t>(from), keys_.end(),
                     [](const console::KeyEvent& key) { return !key.released; });
}

// A terminal that has hung up also reads as ready; what it had queued is
// gone with it.
void TtyKeyboard::takeWoken(Waiter::Woken woken) {
  if (woken == Waiter::Woken::hungUp) hangUp();
  if (woken == Waiter::Woken::ready) readOneByte();
  if (woken == Waiter::Woken::timeout) expireHeld();
}

void TtyKeyboard::readOneByte() {
  const ssize_t n = takeByte();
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

// Reads one byte and decodes it, taking the replies it completes; gives what
// read() gave.
ssize_t TtyKeyboard::takeByte() {
  unsigned char byte = 0;
  const ssize_t n = ::read(fd_, &byte, 1);
  if (n != 1) return n;
  decoded_.clear();
  decoder_.expectPositionReport(positionReportOwed());
  decoder_.feed(byte, Clock::now(), decoded_);
  keys_.insert(keys_.end(), decoded_.begin(), decoded_.end());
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
      session_.take(reply);
    }
  }
}

// Reads up to the fence of a position report still owed, for at most the
// time an answer is waited for; keys read meanwhile are held.
void TtyKeyboard::drainPositionReport() {
  const Clock::time_point end = Clock::now() + fenceLimit();
  while (positionReportOwed()) {
    if (!readableBy(end)) return;
    if (takeByte() != 1 && errno != EINTR) return;
  }
}

void TtyKeyboard::expireHeld() {
  decoded_.clear();
  decoder_.expire(Clock::now(), decoded_);
  keys_.insert(keys_.end(), decoded_.begin(), decoded_.end());
}

int TtyKeyboard::queuedBytes() const {
  int count = 0;
  return ::ioctl(fd_, FIONREAD, &count) == 0 ? count : 0;
}

void TtyKeyboard::hangUp() {
  console::leaveBy(console::WayOutKind::hangUp);
}

}  // namespace platform
