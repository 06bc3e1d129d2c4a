// The game's own rounding against the C library's, on the values where a
// hand-made rounding goes wrong: halves, the edges of the whole-only range,
// signed zeros, infinities, NaN, and a spread of random doubles.

#include "values/whole_numbers.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

using values::nearestWhole;
using values::wholeAbove;
using values::wholeBelow;

// Equal as IEEE values: the same bits, or both NaN.
bool sameDouble(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  std::uint64_t x;
  std::uint64_t y;
  std::memcpy(&x, &a, sizeof x);
  std::memcpy(&y, &b, sizeof y);
  return x == y;
}

std::vector<double> edgeValues() {
  constexpr double kMax = std::numeric_limits<double>::max();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const double twoTo52 = 4503599627370496.0;
  std::vector<double> values = {0.0,
                                -0.0,
                                0.5,
                                -0.5,
                                1.5,
                                2.5,
                                -2.5,
                                -3.5,
                                0.49999999999999994,
                                -0.49999999999999994,
                                1e-300,
                                -1e-300,
                                std::numeric_limits<double>::denorm_min(),
                                -std::numeric_limits<double>::denorm_min(),
                                twoTo52 - 0.5,
                                -(twoTo52 - 0.5),
                                std::nextafter(twoTo52, 0.0),
                                twoTo52,
                                -twoTo52,
                                twoTo52 + 1,
                                9007199254740993.0,
                                1e300,
                                -1e300,
                                kMax,
                                -kMax,
                                kInf,
                                -kInf,
                                std::nan("")};
  std::mt19937_64 random(866);
  for (int i = 0; i < 20000; ++i) {
    const std::uint64_t bits = random();
    double x;
    std::memcpy(&x, &bits, sizeof x);
    values.push_back(x);
    values.push_back(static_cast<double>(static_cast<std::int64_t>(bits) >> 20) / 8.0);
  }
  return values;
}

// The library's floor and ceil, and its nearbyint in the default mode
// (nearest, ties to even), against the game's in each of the four modes.
TEST(WholeNumbers, AgreeWithTheLibraryInEveryRoundingMode) {
  const std::vector<double> values = edgeValues();
  for (const int mode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
    for (const double x : values) {
      std::fesetround(mode);
      const double below = wholeBelow(x);
      const double above = wholeAbove(x);
      const double nearest = nearestWhole(x);
      std::fesetround(FE_TONEAREST);
      ASSERT_TRUE(sameDouble(below, std::floor(x))) << x << " mode " << mode;
      ASSERT_TRUE(sameDouble(above, std::ceil(x))) << x << " mode " << mode;
      ASSERT_TRUE(sameDouble(nearest, std::nearbyint(x))) << x << " mode " << mode;
    }
  }
}

}  // namespace
