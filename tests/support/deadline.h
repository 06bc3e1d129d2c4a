#pragma once
// The time limit of the running test. Every wait of a process test ends by
// this deadline, which lies below the TIMEOUT that CTest gives the test: a
// hang becomes a failure that the test reports itself, with the processes it
// started ended, before CTest has to kill it with SIGKILL (which leaves them
// behind for the cleanup fixture).

#include <chrono>

namespace support {

using Clock = std::chrono::steady_clock;

// BC_TEST_SECONDS (set by the build) after the running test first
// asked for its deadline.
Clock::time_point testDeadline();
// The earlier of the test's deadline and `limit` from now.
Clock::time_point deadlineWithin(std::chrono::milliseconds limit);
// The time left until `deadline`, never below zero, for poll().
int millisecondsUntil(Clock::time_point deadline);
// Waits until `fd` can be read (bytes or its end) or `deadline` passes;
// false at the deadline or on an error.
bool readableBy(int fd, Clock::time_point deadline);

}  // namespace support
