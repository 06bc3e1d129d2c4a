/*
 * One deadline on the monotonic clock covers the whole drain: each pass waits in readOne() only
 * for the time left, then feeds the byte to one AnswerScan, whose state lasts between reads, so an
 * answer arriving in pieces still counts.
 */
#include "platform/terminal/answer_drain.h"

#include <errno.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr unsigned char kEscape = 0x1b;

long millisecondsSince(const timespec& start) noexcept {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  // The nanosecond part may be negative and still add up: from 1.9 s to 2.1 s gives 1000 - 800 =
  // 200.
  return (now.tv_sec - start.tv_sec) * 1000L + (now.tv_nsec - start.tv_nsec) / 1000000L;
}

// Waits for a byte up to `waitMs` and reads it: 1 when one was read, 0 when
// a signal cut the wait short, -1 at the limit or when the terminal fails.
int readOne(int fd, long waitMs, unsigned char& byte) noexcept {
  pollfd in{fd, POLLIN, 0};
  const int ready = ::poll(&in, 1, static_cast<int>(waitMs));
  if (ready < 0 && errno == EINTR) return 0;
  // Ready without POLLIN means a hangup or an error; polling again would return at once, so the
  // drain gives up.
  if (ready <= 0 || (in.revents & POLLIN) == 0) return -1;
  const ssize_t n = ::read(fd, &byte, 1);
  if (n < 0 && errno == EINTR) return 0;
  return n == 1 ? 1 : -1;
}

}  // namespace

bool AnswerScan::feed(unsigned char byte) noexcept {
  // An escape restarts the match from any state, so a sequence cut short cannot hide the answer
  // after it.
  if (byte == kEscape) {
    state_ = State::escape;
    return false;
  }
  const bool digitOrSeparator = (byte >= '0' && byte <= '9') || byte == ';';
  switch (state_) {
    case State::escape:
      state_ = byte == '[' ? State::introducer : State::text;
      return false;
    case State::introducer:
      state_ = byte == '?' ? State::parameters : State::text;
      return false;
    case State::parameters:
      if (digitOrSeparator) return false;
      state_ = State::text;
      // Another final byte, as in ESC [ ? 1 u, ends the sequence uncounted.
      return byte == 'c';
    case State::text:
      return false;
  }
  return false;
}

void drainAnswers(int fd, int owed, int limitMs) noexcept {
  timespec start{};
  ::clock_gettime(CLOCK_MONOTONIC, &start);
  AnswerScan scan;
  while (owed > 0) {
    const long left = limitMs - millisecondsSince(start);
    if (left <= 0) return;
    unsigned char byte = 0;
    const int read = readOne(fd, left, byte);
    if (read < 0) return;
    if (read == 1 && scan.feed(byte)) --owed;
  }
}

}  // namespace platform
