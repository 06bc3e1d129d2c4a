#pragma once
// The local time of day from the system clock.

#include "console/devices.h"
#include "platform/signals.h"
#include "platform/waiter.h"

namespace platform {

class LocalClock : public console::Clock {
 public:
  // Pauses in `waiter`, so that `signals` (when given) act meanwhile.
  explicit LocalClock(Waiter& waiter, SignalWatch* signals = nullptr)
      : waiter_(waiter), signals_(signals) {}
  values::TimeOfDay timeOfDay() override;
  void pause(std::chrono::milliseconds length) override;

 private:
  Waiter& waiter_;
  SignalWatch* signals_;
};

}  // namespace platform
