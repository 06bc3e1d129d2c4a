#pragma once
// A binary floating-point value with a 64-bit significand, for reading
// decimal numbers. Every operation rounds to nearest, ties to even, in plain
// integer arithmetic, so the results are the same on every processor (unlike
// long double, whose width depends on the machine).

#include <cstdint>

namespace values {

// The value (-1)^negative * significand * 2^exponent. The significand has its
// top bit set, except for zero, whose significand is 0.
struct ExtendedFloat {
  std::uint64_t significand = 0;
  int exponent = 0;
  bool negative = false;

  friend bool operator==(const ExtendedFloat&, const ExtendedFloat&) = default;
};

// The largest |k| for which powerOfTen(k) is defined.
inline constexpr int kMaxPowerOfTen = 350;

// n exactly, as a positive value.
ExtendedFloat extendedFromInteger(std::uint64_t n);

// The product a * b, rounded to a 64-bit significand.
ExtendedFloat multiply(ExtendedFloat a, ExtendedFloat b);

// 10^k rounded once, from the exact value, to a 64-bit significand.
// |k| must not exceed kMaxPowerOfTen.
ExtendedFloat powerOfTen(int k);

// x rounded to the nearest double: a subnormal or a signed zero below the
// double range, a signed infinity at or beyond 2^1024 - 2^970.
double toDouble(ExtendedFloat x);

}  // namespace values
