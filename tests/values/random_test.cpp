/*
 * Checks the clock-to-seconds conversion and the random generator against exact values. Expected
 * draws are written as 24-bit states and divided by 2^24, so a draw and the state behind it can be
 * compared separately. Each test builds its own generator, because a draw depends on the state
 * left by earlier calls.
 */
#include "values/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>

namespace values {
namespace {

constexpr double kTwoTo24 = 16777216;

// A state below 2^24 fits the 24 significant bits of a float, so the cast is exact and EXPECT_EQ
// needs no tolerance.
float drawn(std::uint32_t state) {
  return static_cast<float>(state / kTwoTo24);
}

TEST(TimeOfDaySeconds, CountsHundredthsSinceMidnight) {
  struct Case {
    TimeOfDay time;
    float seconds;
  };
  // Fractions are the nearest floats: near 45296 floats lie 1/256 apart, so .78 becomes 200/256 =
  // 0.78125.
  const Case cases[] = {
      {{0, 0, 0, 0}, 0},
      {{12, 0, 0, 0}, 43200},
      {{12, 34, 56, 78}, 45296.78125f},
      {{23, 59, 59, 99}, 86399.9921875f},
      {{0, 0, 0, 1}, 0.01f},
      {{1, 1, 1, 50}, 3661.5f},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(timeOfDaySeconds(c.time), c.seconds)
        << c.time.hour << ':' << c.time.minute << ':' << c.time.second << '.' << c.time.hundredths;
  }
}

TEST(RandomGenerator, UnseededSequenceFromTheStartState) {
  RandomGenerator generator;
  EXPECT_EQ(generator.randomState(), 0x050000u);
  const std::uint32_t expected[] = {11837123, 8949370, 9722709};
  for (const std::uint32_t state : expected) {
    EXPECT_EQ(generator.nextRandom(1), drawn(state));
    EXPECT_EQ(generator.randomState(), state);
  }
  EXPECT_EQ(drawn(11837123), 0.7055475115776062f);
}

TEST(RandomGenerator, SeedSetsBitsEightTo23AndTheFirstDraw) {
  struct Case {
    double seed;
    std::uint32_t seeded, first;
  };
  // The seeded bits equal the XOR of the two halves of the seed's top 32 bits: 43200 has
  // 0x40E51800 there, and 0x40E5 ^ 0x1800 = 0x58E5.
  const Case cases[] = {
      {0, 0, 12820163},
      {43200, 0x58E500, 9236419},
      {45296.78125, 0x5EFF00, 6463939},
      // Only the top 32 bits of the seed count: sign, exponent, 20 fraction bits.
      {std::bit_cast<double>(std::uint64_t{0xC000'0001'FFFF'FFFF}), 0xC00100, 13081539},
  };
  for (const Case& c : cases) {
    RandomGenerator generator;
    generator.seedRandom(c.seed);
    EXPECT_EQ(generator.randomState(), c.seeded) << c.seed;
    EXPECT_EQ(generator.nextRandom(1), drawn(c.first)) << c.seed;
  }
}

TEST(RandomGenerator, SeedingKeepsTheLowByteOfTheState) {
  RandomGenerator generator;
  generator.seedRandom(43200);
  generator.nextRandom(1);
  EXPECT_EQ(generator.randomState(), 0x8CEFC3u);
  // The draw left 0xC3 in the low byte, so the same seed now leads to a different state than on a
  // new generator.
  generator.seedRandom(43200);
  EXPECT_EQ(generator.randomState(), 0x58E5C3u);
}

TEST(RandomGenerator, ZeroRepeatsTheLastNumberWithoutAStep) {
  RandomGenerator generator;
  EXPECT_EQ(generator.nextRandom(0), 0.01953125f);
  const float first = generator.nextRandom(1);
  EXPECT_EQ(generator.nextRandom(0), first);
  // Bits 16 to 31 clear: a tiny positive number counts as zero too.
  EXPECT_EQ(generator.nextRandom(std::bit_cast<float>(0x0000FFFFu)), first);
  // This is the second state of the unseeded sequence, so the zero calls took no step.
  EXPECT_EQ(generator.nextRandom(1), drawn(8949370));
}

TEST(RandomGenerator, NegativeArgumentRestartsAtAFixedState) {
  RandomGenerator generator;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(generator.nextRandom(-1), drawn(3758214));
    generator.nextRandom(1);
  }
  EXPECT_EQ(drawn(3758214), 0.2240070104598999f);
  // -0 sets the state to 0x80, then steps.
  EXPECT_EQ(generator.nextRandom(-0.0f), drawn(6659395));
}

TEST(RandomGenerator, DrawsStayBelowOneAndTheStepHasFullPeriod) {
  RandomGenerator generator;
  generator.setRandomState(0);
  std::uint32_t steps = 0;
  float largest = 0;
  // The bound lets the count reach 16777217, so a sequence that misses 0 ends the loop and fails
  // the count.
  do {
    largest = std::max(largest, generator.nextRandom(1));
    ++steps;
  } while (generator.randomState() != 0 && steps <= 16777216);
  EXPECT_EQ(steps, 16777216u);
  EXPECT_EQ(largest, drawn(16777215));
  EXPECT_LT(largest, 1.0f);
}

}  // namespace
}  // namespace values
