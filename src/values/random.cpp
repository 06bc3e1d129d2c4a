/*
 * Keeps a 24-bit state and turns it into fractions. Seeding replaces the upper 16 bits of the
 * state, a draw first restarts or steps it as its argument directs, and setRandomState sets it
 * whole. Each path leaves bits 24 to 31 clear, so the state converts to float exactly.
 */
#include "values/random.h"

#include <bit>

namespace values {
namespace {

constexpr std::uint32_t kStateMask = 0xFFFFFF;  // the state has 24 bits
constexpr std::uint32_t kMultiplier = 0xFD43FD;
constexpr std::uint32_t kIncrement = 0xC39EC3;
constexpr float kOneOverModulus = 1.0f / 16777216;  // 2^-24, exact

// The low 24 bits of a product do not depend on the bits above 32 that
// unsigned arithmetic drops.
std::uint32_t step(std::uint32_t state) {
  return (state * kMultiplier + kIncrement) & kStateMask;
}

}  // namespace

float timeOfDaySeconds(const TimeOfDay& time) {
  // At most 8,639,999 for a time within its ranges, so the int cannot overflow.
  const int hundredths =
      ((time.hour * 60 + time.minute) * 60 + time.second) * 100 + time.hundredths;
  return static_cast<float>(hundredths / 100.0);
}

void RandomGenerator::seedRandom(double seed) {
  const auto bits = std::bit_cast<std::uint64_t>(seed);
  const auto high = static_cast<std::uint32_t>(bits >> 48) & 0xFFFF;
  const auto next = static_cast<std::uint32_t>(bits >> 32) & 0xFFFF;
  randomState_ = (randomState_ & 0xFF) | ((high ^ next) << 8);
}

float RandomGenerator::nextRandom(float x) {
  const auto bits = std::bit_cast<std::uint32_t>(x);
  if ((bits >> 16) != 0) {
    // -1.0f is 0xBF800000, so the state becomes 0x800000 + 0xBF = 0x8000BF, whatever it was
    // before, and is then stepped.
    if ((bits >> 31) != 0) randomState_ = ((bits & kStateMask) + (bits >> 24)) & kStateMask;
    randomState_ = step(randomState_);
  }
  return static_cast<float>(randomState_) * kOneOverModulus;
}

void RandomGenerator::setRandomState(std::uint32_t state) {
  randomState_ = state & kStateMask;
}

}  // namespace values
