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
  for (;;) {
    if (const std::optional<console::KeyEvent> key = heldKey()) return *key;
    if (!readStep()) return console::KeyEvent{};
  }
}

std::optional<console::KeyEvent> TtyKeyboard::heldKey() {
  if (keys_.empty()) return std::nullopt;
  const console::KeyEvent key = keys_.front();
  keys_.pop_front();
  return key;
}

bool TtyKeyboard::readStep() {
  Waiter::Deadline until;
  if (decoder_.pending()) until = decoder_.deadline();
  return finishWait(waiter_.wait(fd_, POLLIN, until));
}

bool TtyKeyboard::keyWaiting() {
  if (!keys_.empty()) return true;
  knownQueued_ = queuedBytes();
  return knownQueued_ > 0;
}

void TtyKeyboard::discardTypeahead() {
  // While a reply is owed the queue is read instead of flushed, so that the
  // reply is still taken when it is there.
  if (session_.owesReply()) {
    dropQueued();
  } else {
    ::tcflush(fd_, TCIFLUSH);
  }
  keys_.clear();
  decoder_.reset();
  knownQueued_ = 0;
}

void TtyKeyboard::waitForNewKey(std::optional<std::chrono::milliseconds> limit) {
  const KeySignalsOff everyKeyEndsTheWait(fd_);
  const Waiter::Deadline end = limit ? Waiter::Deadline(Clock::now() + *limit) : std::nullopt;
  if (!leaveForFinalWait(end)) return;
  // Signals end it too: they are for the caller that acts on them.
  if (QueueWatch(fd_, waiter_).next(end) == QueueWatch::Seen::hungUp) hangUp();
}

// A key that came right behind the fence's reply was read with it: it ends
// the wait, since it cannot be left queued.
bool TtyKeyboard::leaveForFinalWait(Waiter::Deadline end) {
  leaveKeypadMode(true);
  if (leaveProtocol(true)) return false;
  return !session_.owesReply() || session_.waitPastLateReplies(*this, end);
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

// Reads what is queued now, taking the replies in it.
void TtyKeyboard::leaveProtocolForStop(bool foreground) {
  const bool pushed = session_.pushed();
  session_.leaveForStop();
  if (!foreground || (!pushed && !session_.owesReply())) return;
  const std::size_t held = keys_.size();
  dropQueued();
  if (pushed) keys_.resize(held);
}

void TtyKeyboard::dropQueued() {
  for (int queued = queuedBytes(); queued > 0; --queued) {
    if (readByte() != 1) return;
  }
}

// Waits for one byte, or for the deadline, and decodes.
void TtyKeyboard::readStepBy(Waiter::Deadline end) {
  Waiter::Deadline until = end;
  if (decoder_.pending()) until = end ? std::min(*end, decoder_.deadline()) : decoder_.deadline();
  finishWait(waiter_.waitLeavingSignals(fd_, POLLIN, until));
}

bool TtyKeyboard::pressedSince(std::size_t from) const {
  return std::any_of(keys_.begin() + static_cast<std::ptrdiff_t>(from), keys_.end(),
                     [](const console::KeyEvent& key) { return !key.released; });
}

// A terminal that has hung up also reads as ready; what it had queued is
// gone with it.
bool TtyKeyboard::finishWait(Waiter::Woken woken) {
  if (woken == Waiter::Woken::hungUp) hangUp();
  if (woken == Waiter::Woken::ready) readOneByte();
  if (woken == Waiter::Woken::timeout) expireHeld();
  return woken != Waiter::Woken::signalled;
}

// A read from the background fails, since SIGTTIN is blocked: the stop the
// system would have made is raised, and taken where the program waits next.
void TtyKeyboard::readOneByte() {
  const ssize_t n = readByte();
  if (n < 0 && errno == EIO && ::tcgetpgrp(fd_) != ::getpgrp()) {
    ::raise(SIGTTIN);
    return;
  }
  if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) hangUp();
}

// Reads one byte and decodes it, taking the replies it completes; gives what
// read() gave.
ssize_t TtyKeyboard::readByte() {
  unsigned char byte = 0;
  const ssize_t n = ::read(fd_, &byte, 1);
  if (n != 1) return n;
  if (knownQueued_ > 0) --knownQueued_;
  decoded_.clear();
  decoder_.feed(byte, Clock::now(), decoded_);
  keys_.insert(keys_.end(), decoded_.begin(), decoded_.end());
  for (const TerminalReply reply : decoder_.takeReplies()) session_.take(reply);
  return n;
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
