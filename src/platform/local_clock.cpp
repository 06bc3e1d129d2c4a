/*
 * Splits the system's wall-clock time into local fields, and pauses until a monotonic deadline.
 */
#include "platform/local_clock.h"

#include <time.h>

namespace platform {

values::TimeOfDay LocalClock::timeOfDay() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  // A leap second's 60 becomes 59; 987654321 ns gives 98 hundredths.
  return values::TimeOfDay{local.tm_hour, local.tm_min, local.tm_sec > 59 ? 59 : local.tm_sec,
                           static_cast<int>(now.tv_nsec / 10'000'000)};
}

void LocalClock::pause(std::chrono::milliseconds length) {
  // Fixed once, so a signal served midway doesn't restart the full length.
  const auto end = Waiter::Clock::now() + length;
  while (waiter_.wait(-1, 0, end) == Waiter::Woken::signalled) {
    if (signals_ != nullptr) signals_->serve();
  }
}

}  // namespace platform
