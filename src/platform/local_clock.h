#pragma once
// The local time of day from the system clock.

#include "console/devices.h"

namespace platform {

class LocalClock : public console::Clock {
 public:
  values::TimeOfDay timeOfDay() override;
};

}  // namespace platform
