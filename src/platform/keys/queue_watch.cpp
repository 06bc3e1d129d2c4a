#include "platform/keys/queue_watch.h"

#include <poll.h>
#include <sys/ioctl.h>

#include <algorithm>

namespace platform {

QueueWatch::Seen QueueWatch::waitForNewKey(Waiter::Deadline end) {
  int baseline = queuedBytes();
  while (true) {
    if (end && Waiter::Clock::now() >= *end) return Seen::limit;
    if (baseline == 0) {
      const Waiter::Woken woken = waiter_.wait(fd_, POLLIN, end);
      if (woken == Waiter::Woken::hungUp) return Seen::hungUp;
      if (woken == Waiter::Woken::ready) return Seen::newKey;
      continue;
    }
    // Bytes are queued already, so the terminal reads as ready all along:
    // wait for the next arrival, then count them again.
    waiter_.waitForArrival(fd_, end, [&] { return queuedBytes() != baseline; });
    const int now = queuedBytes();
    if (now > baseline) return Seen::newKey;
    baseline = std::min(baseline, now);
  }
}

int QueueWatch::queuedBytes() const {
  int count = 0;
  return ::ioctl(fd_, FIONREAD, &count) == 0 ? count : 0;
}

}  // namespace platform
