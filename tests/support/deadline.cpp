/*
 * Turns time limits into steady-clock deadlines and poll timeouts; deadlineWithin can shorten the
 * running test's limit but not extend it.
 */
#include "support/deadline.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <cerrno>
#include <cstdlib>

namespace support {

namespace {

std::chrono::seconds testSpan() {
  return std::chrono::seconds(BC_TEST_SECONDS);
}

}  // namespace

Clock::time_point testDeadline() {
  // The clock starts again for each test of the program.
  static const testing::TestInfo* test = nullptr;
  static Clock::time_point deadline;
  const testing::TestInfo* now = testing::UnitTest::GetInstance()->current_test_info();
  // With no test running both pointers are null, and each call then starts a new span.
  if (now != test || test == nullptr) {
    test = now;
    deadline = Clock::now() + testSpan();
  }
  return deadline;
}

Clock::time_point deadlineWithin(std::chrono::milliseconds limit) {
  return std::min(testDeadline(), Clock::now() + limit);
}

int millisecondsUntil(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  // Clamped because poll takes a negative timeout as no limit.
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

bool readableBy(int fd, Clock::time_point deadline) {
  for (;;) {
    const int left = millisecondsUntil(deadline);
    if (left == 0) return false;
    pollfd in{fd, POLLIN, 0};
    const int ready = ::poll(&in, 1, left);
    // A signal only restarts the wait, with the remaining time worked out afresh.
    if (ready < 0 && errno == EINTR) continue;
    return ready > 0;
  }
}

}  // namespace support
