#pragma once
// Rounding a double to a whole number, exactly and in any rounding mode,
// without the mathematics library: the game needs no other function of it,
// and not loading it is a good part of how fast the game starts.

#include <cmath>
#include <cstdint>

namespace values {

// Doubles from 2^52 on, infinities and NaN are whole already.
inline constexpr double kFirstWholeOnly = 4503599627370496.0;

// Zero with the sign of x. signbit is a bit test in every build, where an
// unoptimised build would call copysign in the library.
inline double signedZero(double x) {
  return std::signbit(x) ? -0.0 : 0.0;
}

// The largest whole number not greater than x; -0 stays -0.
inline double wholeBelow(double x) {
  if (!(std::fabs(x) < kFirstWholeOnly)) return x;
  const double toward = static_cast<double>(static_cast<std::int64_t>(x));
  const double below = toward > x ? toward - 1 : toward;
  return below == 0 ? signedZero(x) : below;
}

// The smallest whole number not less than x.
inline double wholeAbove(double x) {
  return -wholeBelow(-x);
}

// x rounded to the nearest whole number, ties to even; a result of 0 keeps
// the sign of x. x - wholeBelow(x) is exact for every double.
inline double nearestWhole(double x) {
  const double below = wholeBelow(x);
  const double fraction = x - below;
  double nearest = below;
  if (fraction > 0.5 || (fraction == 0.5 && wholeBelow(below / 2) * 2 != below)) nearest += 1;
  return nearest == 0 ? signedZero(x) : nearest;
}

}  // namespace values
