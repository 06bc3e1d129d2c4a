#include "platform/tty_keyboard.h"

#include <errno.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace platform {
namespace {

using Clock = KeyDecoder::Clock;

// How often the final wait looks at the queue while keys typed before it
// are still queued: poll() cannot tell that more bytes joined them.
constexpr int kRecheckMs = 10;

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
  keys_.clear();
  decoder_ = fresh_;
  ::tcflush(fd_, TCIFLUSH);
}

void TtyKeyboard::waitForNewKey(std::optional<std::chrono::milliseconds> limit) {
  if (beforeWait_) beforeWait_();
  const auto end = limit ? Clock::now() + *limit : Clock::time_point::max();
  int baseline = queuedBytes();
  while (true) {
    const int left = limit ? millisecondsUntil(end) : -1;
    if (left == 0) return;
    if (baseline == 0) {
      if (waitFor(left, POLLIN) == Woken::terminal) return;
      continue;
    }
    // Bytes are queued already, so the terminal reads as ready all along:
    // sleep a little and count them again.
    waitFor(left < 0 ? kRecheckMs : std::min(left, kRecheckMs), 0);
    const int now = queuedBytes();
    if (now > baseline) return;
    baseline = std::min(baseline, now);
  }
}

void TtyKeyboard::watch(int fd, std::function<void()> onReady) {
  watched_.push_back(Watched{fd, std::move(onReady)});
}

// Waits for one byte, or for the decoder's deadline, and decodes.
void TtyKeyboard::step() {
  if (beforeWait_ && queuedBytes() == 0) beforeWait_();
  const int timeout = decoder_.pending() ? millisecondsUntil(decoder_.deadline()) : -1;
  const Woken woken = waitFor(timeout, POLLIN);
  decoded_.clear();
  if (woken == Woken::terminal) {
    readOneByte();
  } else if (woken == Woken::timeout) {
    decoder_.expire(Clock::now(), decoded_);
  }
  keys_.insert(keys_.end(), decoded_.begin(), decoded_.end());
}

void TtyKeyboard::readOneByte() {
  unsigned char byte = 0;
  const ssize_t n = ::read(fd_, &byte, 1);
  if (n == 1) {
    decoder_.feed(byte, Clock::now(), decoded_);
  } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
    hangUp();
  }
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
