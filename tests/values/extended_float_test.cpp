#include "values/extended_float.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "support/long_double_oracle.h"

namespace values {
namespace {

constexpr std::uint64_t kOne = std::uint64_t{1} << 63;  // the significand of 1.0 at exponent -63

std::uint64_t bitsOf(double d) {
  return std::bit_cast<std::uint64_t>(d);
}

struct ProductCase {
  const char* name;
  ExtendedFloat a, b, expected;
};

// Operands near 1: exponent -63 puts the unit in the last place at 2^-63.
TEST(ExtendedFloat, MultiplyRoundsToNearestTiesToEven) {
  const ProductCase cases[] = {
      {"exact", {kOne, -63}, {0xC000000000000000, -63}, {0xC000000000000000, -63}},
      {"exact, renormalised",
       {0xC000000000000000, -63},
       {0xC000000000000000, -63},
       {0x9000000000000000, -62}},
      // (1 + u)^2 = 1 + 2u + u^2: less than half a unit is dropped.
      {"below half", {kOne + 1, -63}, {kOne + 1, -63}, {kOne + 2, -63}},
      // (1 + u) * 1.5 = 1.5 + 1.5u: a tie, up to the even 1.5 + 2u.
      {"tie up to even", {kOne + 1, -63}, {0xC000000000000000, -63}, {0xC000000000000002, -63}},
      // (1 + 3u) * 1.5 = 1.5 + 4.5u: a tie, down to the even 1.5 + 4u.
      {"tie down to even", {kOne + 3, -63}, {0xC000000000000000, -63}, {0xC000000000000004, -63}},
      // (1 + u) * (1.5 + u) = 1.5 + 2.5u + u^2: just over a tie, up.
      {"above half", {kOne + 1, -63}, {0xC000000000000001, -63}, {0xC000000000000003, -63}},
      // A product just below 2 that rounds up to 2 itself.
      {"carry into the next power of two",
       {0x9027C4D1C386BBC4, -63},
       {0xE34F72048812C911, -63},
       {kOne, -62}},
      {"signs", {kOne, -63, true}, {kOne, -60}, {kOne, -60, true}},
      {"zero", {0, 0, true}, {0xC000000000000000, 5}, {0, 0, true}},
  };
  for (const ProductCase& c : cases) {
    EXPECT_EQ(multiply(c.a, c.b), c.expected) << c.name;
  }
}

TEST(ExtendedFloat, IntegersAreNormalisedExactly) {
  EXPECT_EQ(extendedFromInteger(0), ExtendedFloat{});
  EXPECT_EQ(extendedFromInteger(1), (ExtendedFloat{kOne, -63}));
  EXPECT_EQ(extendedFromInteger(1234), (ExtendedFloat{0x9A40000000000000, -53}));
  EXPECT_EQ(extendedFromInteger(UINT64_MAX), (ExtendedFloat{UINT64_MAX, 0}));
}

struct DoubleCase {
  const char* name;
  ExtendedFloat x;
  double expected;
};

TEST(ExtendedFloat, ToDoubleRoundsToNearestTiesToEven) {
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  const DoubleCase cases[] = {
      {"one", {kOne, -63}, 1.0},
      {"negative", {0xC000000000000000, -63, true}, -1.5},
      {"zero", {}, 0.0},
      {"negative zero", {0, 0, true}, -0.0},
      {"tie down to even", {kOne + 0x400, -63}, 1.0},
      {"above half", {kOne + 0x401, -63}, 0x1.0000000000001p0},
      {"tie up to even", {kOne + 0xC00, -63}, 0x1.0000000000002p0},
      {"carry into the next power of two", {0xFFFFFFFFFFFFFC00, -63}, 2.0},
      // 2^1024 - 2^970 is the least magnitude that rounds to infinity.
      {"largest double", {0xFFFFFFFFFFFFF800, 960}, 0x1.fffffffffffffp1023},
      {"just below overflow", {0xFFFFFFFFFFFFFBFF, 960}, 0x1.fffffffffffffp1023},
      {"overflow threshold", {0xFFFFFFFFFFFFFC00, 960}, kInfinity},
      {"overflow threshold, negative", {0xFFFFFFFFFFFFFC00, 960, true}, -kInfinity},
      {"2^1024", {kOne, 961}, kInfinity},
      {"smallest normal", {kOne, -1085}, 0x1p-1022},
      // Halfway between the largest subnormal (odd) and the smallest normal.
      {"subnormal rounds up to normal", {0xFFFFFFFFFFFFF800, -1086}, 0x1p-1022},
      {"subnormal, just below half", {0xFFFFFFFFFFFFE7FF, -1086}, 0x0.ffffffffffffep-1022},
      {"smallest subnormal", {kOne, -1137}, 0x1p-1074},
      {"1.5 units: tie up to 2", {0xC000000000000000, -1137}, 0x1p-1073},
      {"2.5 units: tie down to 2", {0xA000000000000000, -1136}, 0x1p-1073},
      {"half a unit: tie down to 0", {kOne, -1138}, 0.0},
      {"just over half a unit", {kOne + 1, -1138}, 0x1p-1074},
      {"far below, negative", {UINT64_MAX, -2000, true}, -0.0},
  };
  for (const DoubleCase& c : cases) {
    EXPECT_EQ(bitsOf(toDouble(c.x)), bitsOf(c.expected))
        << c.name << ": " << std::hexfloat << toDouble(c.x) << " instead of " << c.expected;
  }
}

struct PowerCase {
  int k;
  ExtendedFloat expected;
};

// Values from exact rational arithmetic: 10^k / 2^e rounded to an integer.
TEST(ExtendedFloat, PowerOfTenIsTheExactPowerRoundedOnce) {
  const PowerCase cases[] = {
      {0, {kOne, -63}},
      {7, {0x9896800000000000, -40}},
      {19, {0x8AC7230489E80000, 0}},   // the last exact one but 10^27
      {27, {0xCECB8F27F4200F3A, 26}},  // 5^27 still fits in 64 bits
      {28, {0x813F3978F8940984, 30}},  // rounded down
      {320, {0x81842F29F2CCE376, 1000}},
      {kMaxPowerOfTen, {0xCC573C2A0ECCDAA7, 1099}},
      {-1, {0xCCCCCCCCCCCCCCCD, -67}},  // rounded up
      {-7, {0xD6BF94D5E57A42BC, -87}},
      {-8, {0xABCC77118461CEFD, -90}},
      {-64, {0xA87FEA27A539E9A5, -276}},
      {-320, {0xFD00B897478238D1, -1127}},
      {-346, {0xC3C05EE50655E1FA, -1213}},
  };
  for (const PowerCase& c : cases) {
    EXPECT_EQ(powerOfTen(c.k), c.expected) << "10^" << c.k;
  }
}

#if BC_HAVE_LONG_DOUBLE_ORACLE
// Every power against the C library's correctly rounded reading in long
// double, which has the same 64-bit significand.
TEST(ExtendedFloat, PowerOfTenAgreesWithLongDoubleEverywhere) {
  for (int k = -kMaxPowerOfTen; k <= kMaxPowerOfTen; ++k) {
    const ExtendedFloat p = powerOfTen(k);
    const long double expected = support::oraclePowerOfTen(k);
    EXPECT_EQ(std::ldexp(static_cast<long double>(p.significand), p.exponent), expected)
        << "10^" << k;
  }
}
#endif

}  // namespace
}  // namespace values
