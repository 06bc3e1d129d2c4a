#pragma once
// A second, independent reading of decimal numbers, for differential tests
// of textToNumber. Decimal texts are generated from their parts (sign,
// digits, point, exponent, blanks), and the oracle computes their value from
// those parts with the x87 long double of x86-64, whose significand has 64
// bits: the factors 10^k come from strtold, the products from the processor,
// and the final rounding to double is checked against the midpoints between
// neighbouring doubles. Nothing here shares code with src/values/.
//
// The oracle exists only where BC_HAVE_LONG_DOUBLE_ORACLE is 1; the text
// generator exists everywhere.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

#if defined(__x86_64__) && defined(__LDBL_MANT_DIG__) && __LDBL_MANT_DIG__ == 64
#define BC_HAVE_LONG_DOUBLE_ORACLE 1
#else
#define BC_HAVE_LONG_DOUBLE_ORACLE 0
#endif

namespace support {

// A decimal number text and the parts it was written from.
struct DecimalCase {
  std::string text;
  bool negative = false;
  std::string digits;         // the mantissa's digits, without the point
  int digitsBeforePoint = 0;  // of digits
  long exponent = 0;          // as written, with its sign; 0 without one
};

// Builds a decimal text of at most 128 characters from the bytes that
// `next()` gives (each 0 to 255): leading zeros, long mantissas, a point or
// none, exponents near both ends of the double range, and blanks inside.
template <class NextByte>
DecimalCase makeDecimalCase(NextByte&& next) {
  DecimalCase c;
  int blankBudget = 24;  // with at most 102 other characters: within 128
  auto put = [&](char ch) {
    if (!c.text.empty() && blankBudget > 0 && next() % 8 == 0) {
      c.text.push_back(" \t\n\r"[next() % 4]);
      --blankBudget;
    }
    c.text.push_back(ch);
  };
  auto putDigits = [&](unsigned count, unsigned zeros) {
    for (unsigned i = 0; i < count; ++i) {
      const char d = i < zeros ? '0' : static_cast<char>('0' + next() % 10);
      c.digits.push_back(d);
      put(d);
    }
  };
  for (unsigned i = next() % 4 == 0 ? 1 + next() % 3 : 0; i > 0; --i, --blankBudget) {
    c.text.push_back(" \t\n\r"[next() % 4]);
  }
  const unsigned sign = next() % 3;
  c.negative = sign == 2;
  if (sign != 0) put(c.negative ? '-' : '+');
  const unsigned zeros = next() % 4 == 0 ? next() % 21 : 0;
  putDigits(zeros + next() % 25, zeros);
  c.digitsBeforePoint = static_cast<int>(c.digits.size());
  if (next() % 2 == 0) {
    put('.');
    const unsigned fractionZeros = next() % 4 == 0 ? next() % 21 : 0;
    putDigits(fractionZeros + next() % 25, fractionZeros);
  }
  const unsigned mode = next() % 8;
  if (mode != 0) {
    unsigned wide = next() << 8;
    wide |= next();
    long value = mode == 1   ? static_cast<long>((wide << 4 | next() % 16) % 1000000)
                 : mode <= 3 ? 280 + static_cast<long>(wide % 41)
                 : mode <= 5 ? -350 + static_cast<long>(wide % 51)
                             : -400 + static_cast<long>(wide % 801);
    if (mode == 1 && next() % 2 == 0) value = -value;
    c.exponent = value;
    put("EeDd"[next() % 4]);
    if (value < 0 || next() % 2 == 0) put(value < 0 ? '-' : '+');
    const std::string written = std::to_string(value < 0 ? -value : value);
    for (unsigned i = next() % 3; i > 0; --i) put('0');
    for (char d : written) put(d);
  }
  const char* const endings[] = {"", "!", "#", "x", ",1", ";"};
  for (const char* e = endings[next() % 6]; *e != '\0'; ++e) c.text.push_back(*e);
  return c;
}

#if BC_HAVE_LONG_DOUBLE_ORACLE

static_assert(std::numeric_limits<long double>::digits == 64);

struct OracleResult {
  bool overflow = false;
  double value = 0;
};

// The double nearest to x, ties to the even significand. The cast gives a
// first guess; the midpoints between a double and its neighbours need at
// most 55 bits, so long double holds them exactly and the comparisons decide.
inline double nearestDouble(long double x) {
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  double d = static_cast<double>(x);
  if (std::isinf(d)) d = std::copysign(std::numeric_limits<double>::max(), d);
  auto odd = [](double v) { return (std::bit_cast<std::uint64_t>(v) & 1) != 0; };
  for (;;) {
    const double up = std::nextafter(d, kInfinity), down = std::nextafter(d, -kInfinity);
    const long double midUp = (static_cast<long double>(d) + up) / 2;
    const long double midDown = (static_cast<long double>(d) + down) / 2;
    if (x > midUp || (x == midUp && odd(d))) {
      d = up;
    } else if (x < midDown || (x == midDown && odd(d))) {
      d = down;
    } else {
      break;
    }
  }
  return d == 0 ? std::copysign(0.0, static_cast<double>(x)) : d;
}

// 10^k rounded to a 64-bit significand, from the C library's reading.
inline long double oraclePowerOfTen(int k) {
  const std::string text = "1e" + std::to_string(k);
  return std::strtold(text.c_str(), nullptr);
}

// M * 10^n with one factor for each non-zero octal digit of |n|, lowest
// first, each product rounded by the processor to 64 bits.
inline long double oracleProduct(std::uint64_t m, int n) {
  long double x = static_cast<long double>(m);
  const int magnitude = n < 0 ? -n : n;
  for (int weight = 1; weight <= magnitude; weight *= 8) {
    const int digit = magnitude / weight % 8;
    if (digit != 0) x *= oraclePowerOfTen((n < 0 ? -1 : 1) * digit * weight);
  }
  return x;
}

inline OracleResult oracleValue(const DecimalCase& c) {
  const std::size_t first = c.digits.find_first_not_of('0');
  if (first == std::string::npos) return {};
  std::string significant = c.digits.substr(first, 19);
  significant.resize(19, '0');
  const long e = std::clamp(c.exponent, -32767L, 32767L);
  const long n = e + c.digitsBeforePoint - static_cast<long>(first) - 19;
  const long double x =
      oracleProduct(std::stoull(significant), static_cast<int>(std::clamp(n, -346L, 314L)));
  // 2^1024 - 2^970, the least magnitude that rounds to infinity.
  if (x >= std::ldexp(static_cast<long double>((std::uint64_t{1} << 54) - 1), 970)) {
    return {true, 0};
  }
  return {false, nearestDouble(c.negative ? -x : x)};
}

#endif

}  // namespace support
