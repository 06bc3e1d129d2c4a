#include "platform/keys/tty_keyboard.h"

#include <errno.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>

#include "platform/streams/fd_streams.h"
#include "platform/terminal/terminal.h"

namespace platform {
namespace {

using Clock = KeyDecoder::Clock;

// The exit status of a process ended by a hang-up.
constexpr int kHangUpStatus = 129;

}  // namespace

TtyKeyboard::TtyKeyboard(int fd, Waiter& waiter, const Codeset& codeset, const Sequences& sequences)
    : fd_(fd), decoder_(codeset), waiter_(waiter) {
  for (const auto& [bytes, key] : sequences) decoder_.addSequence(bytes, key);
}

console::KeyEvent TtyKeyboard::readKey() {
  while (keys_.empty()) step();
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
  if (protocol_.owesReply()) {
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
  leaveProtocol(true);
  const Waiter::Deadline end = limit ? Waiter::Deadline(Clock::now() + *limit) : std::nullopt;
  if (protocol_.owesReply() && !waitPastLateReplies(end)) return;
  int baseline = queuedBytes();
  while (true) {
    if (end && Clock::now() >= *end) return;
    if (baseline == 0) {
      const Waiter::Woken woken = waiter_.wait(fd_, POLLIN, end);
      if (woken == Waiter::Woken::hungUp) hangUp();
      if (woken == Waiter::Woken::ready) return;
      continue;
    }
    // Bytes are queued already, so the terminal reads as ready all along:
    // wait for the next arrival, then count them again.
    waiter_.waitForArrival(fd_, end, [&] { return queuedBytes() != baseline; });
    const int now = queuedBytes();
    if (now > baseline) return;
    baseline = std::min(baseline, now);
  }
}

std::vector<console::KeyEvent> TtyKeyboard::takeTyped() {
  decoded_.clear();
  const int queued = queuedBytes();
  if (queued > 0) {
    std::vector<unsigned char> bytes(static_cast<size_t>(queued));
    const ssize_t n = ::read(fd_, bytes.data(), bytes.size());
    for (ssize_t i = 0; i < n; ++i)
      decoder_.feed(bytes[static_cast<size_t>(i)], Clock::now(), decoded_);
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

void TtyKeyboard::askForProtocol() {
  send(protocol_.query());
}

void TtyKeyboard::leaveProtocol(bool forGood) {
  send(protocol_.leave(forGood));
  dropUntilReplies(Clock::now() + kFenceLimit);
}

void TtyKeyboard::comeBackToProtocol() {
  send(protocol_.comeBack());
}

// The emergency restore learns of a push before it is sent and of a pop
// before it is sent, so that it never leaves the flags pushed.
void TtyKeyboard::send(const std::string& bytes) {
  if (bytes.empty()) return;
  if (onProtocolChange_) onProtocolChange_(protocol_.pushed());
  writeAll(fd_, bytes);
}

void TtyKeyboard::writeKeypad(const std::string& bytes) {
  if (!bytes.empty()) writeAll(fd_, bytes);
}

void TtyKeyboard::takeReplies() {
  for (const TerminalReply reply : decoder_.takeReplies()) send(protocol_.take(reply));
}

// Reads and drops what arrives until no reply is owed, or until `end`. A
// terminal that has gone away ends it at once.
void TtyKeyboard::dropUntilReplies(Clock::time_point end) {
  while (protocol_.owesReply()) {
    if (waiter_.wait(fd_, POLLIN, end) != Waiter::Woken::ready) return;
    if (takeByte() != 1 && errno != EINTR) return;
  }
}

// Reads what is queued now, taking the replies in it.
void TtyKeyboard::dropQueued() {
  for (int queued = queuedBytes(); queued > 0; --queued) {
    if (takeByte() != 1) return;
  }
}

// The final wait when a reply is still owed past the fence's limit (a slow
// link): the terminal is read on and the reply dropped when it comes; a key
// read meanwhile ends the wait, since it cannot be left queued. True when
// the reply came first, false at the key or the limit.
bool TtyKeyboard::waitPastLateReplies(Waiter::Deadline end) {
  const size_t before = keys_.size();
  while (protocol_.owesReply()) {
    if (end && Clock::now() >= *end) return false;
    Waiter::Deadline until = end;
    if (decoder_.pending()) until = end ? std::min(*end, decoder_.deadline()) : decoder_.deadline();
    takeWoken(waiter_.wait(fd_, POLLIN, until));
    const auto pressed = [](const console::KeyEvent& key) { return !key.released; };
    if (std::any_of(keys_.begin() + static_cast<std::ptrdiff_t>(before), keys_.end(), pressed)) {
      return false;
    }
  }
  return true;
}

// Waits for one byte, or for the decoder's deadline, and decodes.
void TtyKeyboard::step() {
  const Waiter::Deadline until =
      decoder_.pending() ? Waiter::Deadline(decoder_.deadline()) : std::nullopt;
  takeWoken(waiter_.wait(fd_, POLLIN, until));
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
  if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) hangUp();
}

// Reads one byte and decodes it, taking the replies it completes; gives what
// read() gave.
ssize_t TtyKeyboard::takeByte() {
  unsigned char byte = 0;
  const ssize_t n = ::read(fd_, &byte, 1);
  if (n != 1) return n;
  decoded_.clear();
  decoder_.feed(byte, Clock::now(), decoded_);
  keys_.insert(keys_.end(), decoded_.begin(), decoded_.end());
  takeReplies();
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
  if (onHangUp_) onHangUp_();
  ::_exit(kHangUpStatus);
}

}  // namespace platform
