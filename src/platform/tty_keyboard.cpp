#include "platform/tty_keyboard.h"

#include <errno.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>

#include "platform/fd_streams.h"

namespace platform {
namespace {

using Clock = KeyDecoder::Clock;

// How often the final wait looks at the queue while keys typed before it
// are still queued, should the kernel refuse an epoll set: poll() cannot
// tell that more bytes joined them.
constexpr int kRecheckMs = 10;
constexpr int kMostEvents = 8;

// The exit status of a process ended by a hang-up.
constexpr int kHangUpStatus = 129;

int millisecondsUntil(Clock::time_point when) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(when - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(std::min<long long>(left, 1 << 30));
}

}  // namespace

TtyKeyboard::TtyKeyboard(int fd, const Codeset& codeset, const Sequences& sequences)
    : fd_(fd), fresh_(codeset), decoder_(codeset) {
  for (const auto& [bytes, key] : sequences) fresh_.addSequence(bytes, key);
  decoder_ = fresh_;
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
  decoder_ = fresh_;
}

void TtyKeyboard::waitForNewKey(std::optional<std::chrono::milliseconds> limit) {
  leaveProtocol(true);
  if (beforeWait_) beforeWait_();
  const auto end = limit ? Clock::now() + *limit : Clock::time_point::max();
  if (protocol_.owesReply() && !waitPastLateReplies(limit ? std::optional(end) : std::nullopt)) {
    return;
  }
  int baseline = queuedBytes();
  while (true) {
    const int left = limit ? millisecondsUntil(end) : -1;
    if (left == 0) return;
    if (baseline == 0) {
      if (waitFor(left, POLLIN) == Woken::terminal) return;
      continue;
    }
    // Bytes are queued already, so the terminal reads as ready all along:
    // wait for the next arrival, then count them again.
    waitForArrival(left, baseline);
    const int now = queuedBytes();
    if (now > baseline) return;
    baseline = std::min(baseline, now);
  }
}

// Sleeps until bytes join a queue that is not empty, or the timeout: the
// terminal is watched edge-triggered, so only a new arrival wakes the wait.
// The first, immediate wait takes the readiness that is there already.
void TtyKeyboard::waitForArrival(int timeoutMs, int queued) {
  const int set = ::epoll_create1(EPOLL_CLOEXEC);
  if (set < 0) {
    waitFor(timeoutMs < 0 ? kRecheckMs : std::min(timeoutMs, kRecheckMs), 0);
    return;
  }
  epoll_event event{};
  event.events = EPOLLIN | EPOLLET;
  event.data.u64 = 0;
  ::epoll_ctl(set, EPOLL_CTL_ADD, fd_, &event);
  for (size_t i = 0; i < watched_.size(); ++i) {
    event.events = EPOLLIN;
    event.data.u64 = i + 1;
    ::epoll_ctl(set, EPOLL_CTL_ADD, watched_[i].fd, &event);
  }
  epoll_event ready[kMostEvents];
  for (int wait = 0; wait < 2; ++wait) {
    const int n = ::epoll_wait(set, ready, kMostEvents, wait == 0 ? 0 : timeoutMs);
    bool arrived = false;
    for (int i = 0; i < n; ++i) {
      if (ready[i].data.u64 == 0) {
        arrived = wait > 0;
        if (ready[i].events & (EPOLLHUP | EPOLLERR)) hangUp();
      } else {
        watched_[ready[i].data.u64 - 1].onReady();
      }
    }
    if (arrived || n < 0 || queuedBytes() != queued) break;
  }
  ::close(set);
}

void TtyKeyboard::watch(int fd, std::function<void()> onReady) {
  watched_.push_back(Watched{fd, std::move(onReady)});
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

void TtyKeyboard::takeReplies() {
  for (const TerminalReply reply : decoder_.takeReplies()) send(protocol_.take(reply));
}

// Reads and drops what arrives until no reply is owed, or until `end`. A
// terminal that has gone away ends it at once.
void TtyKeyboard::dropUntilReplies(Clock::time_point end) {
  while (protocol_.owesReply()) {
    const int left = millisecondsUntil(end);
    if (left == 0) return;
    pollfd terminal{fd_, POLLIN, 0};
    const int ready = ::poll(&terminal, 1, left);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || (terminal.revents & POLLIN) == 0) return;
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
bool TtyKeyboard::waitPastLateReplies(std::optional<Clock::time_point> end) {
  const size_t before = keys_.size();
  while (protocol_.owesReply()) {
    int timeout = end ? millisecondsUntil(*end) : -1;
    if (timeout == 0) return false;
    if (decoder_.pending()) {
      const int held = millisecondsUntil(decoder_.deadline());
      timeout = timeout < 0 ? held : std::min(timeout, held);
    }
    const Woken woken = waitFor(timeout, POLLIN);
    if (woken == Woken::terminal) readOneByte();
    if (woken == Woken::timeout) expireHeld();
    const auto pressed = [](const console::KeyEvent& key) { return !key.released; };
    if (std::any_of(keys_.begin() + static_cast<std::ptrdiff_t>(before), keys_.end(), pressed)) {
      return false;
    }
  }
  return true;
}

// Waits for one byte, or for the decoder's deadline, and decodes.
void TtyKeyboard::step() {
  if (beforeWait_ && queuedBytes() == 0) beforeWait_();
  const int timeout = decoder_.pending() ? millisecondsUntil(decoder_.deadline()) : -1;
  const Woken woken = waitFor(timeout, POLLIN);
  if (woken == Woken::terminal) {
    readOneByte();
  } else if (woken == Woken::timeout) {
    expireHeld();
  }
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

// Sleeps until the terminal has `terminalEvents`, a watched descriptor is
// readable (its handler has then run) or the timeout passes (-1: none).
TtyKeyboard::Woken TtyKeyboard::waitFor(int timeoutMs, short terminalEvents) {
  std::vector<pollfd> fds{{fd_, terminalEvents, 0}};
  for (const Watched& w : watched_) fds.push_back({w.fd, POLLIN, 0});
  const int ready = ::poll(fds.data(), fds.size(), timeoutMs);
  if (ready < 0) return Woken::other;  // interrupted
  if (ready == 0) return Woken::timeout;
  for (size_t i = 1; i < fds.size(); ++i) {
    if (fds[i].revents != 0) watched_[i - 1].onReady();
  }
  // A terminal that has hung up also reads as ready; what it had queued is
  // gone with it.
  if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) hangUp();
  return fds[0].revents & POLLIN ? Woken::terminal : Woken::other;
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
