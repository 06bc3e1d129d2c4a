#include "platform/keys/queue_watch.h"

#include <poll.h>
#include <sys/ioctl.h>

#include <algorithm>

namespace platform {

QueueWatch::Seen QueueWatch::next(Waiter::Deadline end) {
  while (true) {
    if (end && Waiter::Clock::now() >= *end) return Seen::limit;
    if (baseline_ == 0) {
      const Waiter::Woken woken = waiter_.wait(fd_, POLLIN, end);
      if (woken == Waiter::Woken::hungUp) return Seen::hungUp;
      if (woken == Waiter::Woken::ready) return Seen::newKey;
      if (woken == Waiter::Woken::signalled) return Seen::signalled;
      continue;
    }
    // Bytes are queued already, so the terminal reads as ready all along:
    // wait for the next arrival, then count them again.
    const bool signalled = waiter_.waitForArrival(
        fd_, end, [&] { return queuedBytes() != baseline_; }, true);
    const int now = queuedBytes();
    if (now > baseline_) return Seen::newKey;
    baseline_ = std::min(baseline_, now);
    if (signalled) return Seen::signalled;
  }
}

int QueueWatch::queuedBytes() const {
  int count = 0;
  return ::ioctl(fd_, FIONREAD, &count) == 0 ? count : 0;
}

}  // namespace platform
