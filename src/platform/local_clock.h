#pragma once
// The local time of day from the system clock.

#include "console/devices.h"
#include "platform/waiter.h"

namespace platform {

class LocalClock : public console::Clock {
 public:
  // Pauses in `waiter`, so that signals are acted on meanwhile.
  explicit LocalClock(Waiter& waiter) : waiter_(waiter) {}
  values::TimeOfDay timeOfDay() override;
  void pause(std::chrono::milliseconds length) override;

 private:
  Waiter& waiter_;
};

}  // namespace platform
