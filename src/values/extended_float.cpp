#include "values/extended_float.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstdint>

namespace values {
namespace {

constexpr std::uint64_t kTopBit = std::uint64_t{1} << 63;
constexpr std::uint64_t kLow32 = 0xFFFFFFFFu;

// A 128-bit unsigned number as two halves.
struct Wide {
  std::uint64_t hi = 0;
  std::uint64_t lo = 0;
};

// The exact product a * b, from four 32-bit partial products.
constexpr Wide multiplyWide(std::uint64_t a, std::uint64_t b) {
  const std::uint64_t a0 = a & kLow32, a1 = a >> 32;
  const std::uint64_t b0 = b & kLow32, b1 = b >> 32;
  const std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
  const std::uint64_t middle = (p00 >> 32) + (p01 & kLow32) + (p10 & kLow32);
  return {p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32), (middle << 32) | (p00 & kLow32)};
}

// Rounds (w + a little more when sticky) * 2^exponent, which is not zero, to
// a 64-bit significand, to nearest with ties to even.
constexpr ExtendedFloat roundWide(Wide w, bool sticky, int exponent) {
  if (w.hi == 0) {
    w = {w.lo, 0};
    exponent -= 64;
  }
  const int shift = std::countl_zero(w.hi);
  if (shift > 0) {
    w = {(w.hi << shift) | (w.lo >> (64 - shift)), w.lo << shift};
    exponent -= shift;
  }
  exponent += 64;
  const bool half = (w.lo & kTopBit) != 0;
  const bool beyondHalf = (w.lo << 1) != 0 || sticky;
  if (half && (beyondHalf || (w.hi & 1) != 0)) {
    ++w.hi;
    if (w.hi == 0) {
      w.hi = kTopBit;
      ++exponent;
    }
  }
  return {w.hi, exponent, false};
}

// An unsigned whole number of up to kLimbs * 32 bits, lowest limb first,
// just large enough for 2^kDivisionScale and for 10^kMaxPowerOfTen.
constexpr int kLimbs = 42;
constexpr int kDivisionScale = 1300;

struct BigInteger {
  std::array<std::uint32_t, kLimbs> limbs{};

  constexpr std::uint32_t limb(int i) const {
    return i < kLimbs ? limbs[static_cast<std::size_t>(i)] : 0;
  }

  constexpr void multiplyBy(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (std::uint32_t& l : limbs) {
      const std::uint64_t product = std::uint64_t{l} * factor + carry;
      l = static_cast<std::uint32_t>(product);
      carry = product >> 32;
    }
  }

  // Divides in place and gives the remainder.
  constexpr std::uint32_t divideBy(std::uint32_t divisor) {
    std::uint64_t remainder = 0;
    for (int i = kLimbs - 1; i >= 0; --i) {
      const std::uint64_t current = (remainder << 32) | limbs[static_cast<std::size_t>(i)];
      limbs[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(current / divisor);
      remainder = current % divisor;
    }
    return static_cast<std::uint32_t>(remainder);
  }

  constexpr int bitLength() const {
    for (int i = kLimbs - 1; i >= 0; --i) {
      if (limbs[static_cast<std::size_t>(i)] != 0)
        return 32 * i + std::bit_width(limbs[static_cast<std::size_t>(i)]);
    }
    return 0;
  }

  // The 64 bits from bit `from` up.
  constexpr std::uint64_t bitsFrom(int from) const {
    const int word = from / 32, offset = from % 32;
    std::uint64_t bits = (std::uint64_t{limb(word + 1)} << 32 | limb(word)) >> offset;
    if (offset != 0) bits |= std::uint64_t{limb(word + 2)} << (64 - offset);
    return bits;
  }

  constexpr bool anyBitBelow(int bit) const {
    for (int i = 0; i < bit / 32; ++i) {
      if (limbs[static_cast<std::size_t>(i)] != 0) return true;
    }
    const std::uint32_t partial = (std::uint32_t{1} << (bit % 32)) - 1;
    return (limb(bit / 32) & partial) != 0;
  }
};

// (b + a little more when sticky) * 2^exponent, rounded once to 64 bits.
constexpr ExtendedFloat roundBig(const BigInteger& b, bool sticky, int exponent) {
  const int base = std::max(b.bitLength() - 128, 0);
  const Wide top{b.bitsFrom(base + 64), b.bitsFrom(base)};
  return roundWide(top, sticky || b.anyBitBelow(base), exponent + base);
}

using PowerTable = std::array<ExtendedFloat, 2 * kMaxPowerOfTen + 1>;

// 10^k from the exact 10^k for k >= 0, and from floor(2^kDivisionScale / 10^-k)
// with a sticky bit for what the divisions left over for k < 0.
constexpr PowerTable buildPowersOfTen() {
  PowerTable table{};
  BigInteger power;
  power.limbs[0] = 1;
  table[kMaxPowerOfTen] = roundBig(power, false, 0);
  BigInteger quotient;
  quotient.limbs[kDivisionScale / 32] = std::uint32_t{1} << (kDivisionScale % 32);
  bool inexact = false;
  for (int k = 1; k <= kMaxPowerOfTen; ++k) {
    power.multiplyBy(10);
    table[static_cast<std::size_t>(kMaxPowerOfTen + k)] = roundBig(power, false, 0);
    inexact = quotient.divideBy(10) != 0 || inexact;
    table[static_cast<std::size_t>(kMaxPowerOfTen - k)] =
        roundBig(quotient, inexact, -kDivisionScale);
  }
  return table;
}

constexpr PowerTable kPowersOfTen = buildPowersOfTen();

// The 53-bit rounding: the significand q of q * 2^exponent, rounded to
// nearest after dropping `shift` low bits of x's significand.
constexpr std::uint64_t roundedSignificand(std::uint64_t significand, int shift) {
  if (shift > 64) return 0;  // below half of the smallest subnormal
  if (shift == 64) return significand > kTopBit ? 1 : 0;
  const std::uint64_t kept = significand >> shift;
  const std::uint64_t dropped = significand & ((std::uint64_t{1} << shift) - 1);
  const std::uint64_t half = std::uint64_t{1} << (shift - 1);
  return (dropped > half || (dropped == half && (kept & 1) != 0)) ? kept + 1 : kept;
}

constexpr std::uint64_t kInfinityBits = std::uint64_t{0x7FF} << 52;

// The bits of q * 2^exponent, for q below 2^54 after rounding.
constexpr std::uint64_t doubleBits(std::uint64_t q, int exponent) {
  constexpr std::uint64_t kHidden = std::uint64_t{1} << 52;
  if (q == 2 * kHidden) {
    q = kHidden;
    ++exponent;
  }
  if (q < kHidden) return q;  // a subnormal: exponent is -1074
  const int biased = exponent + 52 + 1023;
  if (biased >= 0x7FF) return kInfinityBits;
  return static_cast<std::uint64_t>(biased) << 52 | (q - kHidden);
}

}  // namespace

ExtendedFloat extendedFromInteger(std::uint64_t n) {
  if (n == 0) return {};
  const int shift = std::countl_zero(n);
  return {n << shift, -shift, false};
}

ExtendedFloat multiply(ExtendedFloat a, ExtendedFloat b) {
  const bool negative = a.negative != b.negative;
  if (a.significand == 0 || b.significand == 0) return {0, 0, negative};
  ExtendedFloat product =
      roundWide(multiplyWide(a.significand, b.significand), false, a.exponent + b.exponent);
  product.negative = negative;
  return product;
}

ExtendedFloat powerOfTen(int k) {
  assert(k >= -kMaxPowerOfTen && k <= kMaxPowerOfTen);
  return kPowersOfTen[static_cast<std::size_t>(k + kMaxPowerOfTen)];
}

double toDouble(ExtendedFloat x) {
  const std::uint64_t sign = x.negative ? kTopBit : 0;
  std::uint64_t bits = 0;
  if (x.significand != 0 && x.exponent + 63 >= 1024) {
    bits = kInfinityBits;
  } else if (x.significand != 0) {
    // Keep 53 bits, or fewer where the grid of subnormals, 2^-1074, is coarser.
    const int shift = std::max(11, -1074 - x.exponent);
    bits = doubleBits(roundedSignificand(x.significand, shift), x.exponent + shift);
  }
  return std::bit_cast<double>(sign | bits);
}

}  // namespace values
