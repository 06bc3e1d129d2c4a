#pragma once
// The program's one source of random numbers: a 24-bit linear congruential
// generator whose numbers are the multiples of 2^-24 from 0 up to, but not
// including, 1, seeded from the time of day. Its arithmetic fixes the whole
// sequence: the same state and seed always give the same numbers.

#include <cstdint>

#include "values/time_of_day.h"

namespace values {

// Seconds since midnight with the hundredths, rounded to single precision.
float timeOfDaySeconds(const TimeOfDay& time);

class RandomGenerator {
 public:
  // Sets bits 8 to 23 of the state from the top 32 bits of the seed's
  // binary64 form; bits 0 to 7 keep their value.
  void seedRandom(double seed);

  // The next number of the sequence for a positive x; the last number again,
  // without a step, for +0; for a negative x, the first number of a sequence
  // restarted at a state fixed by x.
  float nextRandom(float x);

  std::uint32_t randomState() const { return randomState_; }
  // Sets the state (its low 24 bits), for tests.
  void setRandomState(std::uint32_t state);

 private:
  std::uint32_t randomState_ = 0x050000;
};

}  // namespace values
