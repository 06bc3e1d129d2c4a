#pragma once
// The local time of day as the system clock gives it.

namespace values {

struct TimeOfDay {
  int hour = 0;        // 0 to 23
  int minute = 0;      // 0 to 59
  int second = 0;      // 0 to 59
  int hundredths = 0;  // 0 to 99
};

}  // namespace values
