#include "values/text_to_number.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "values/extended_float.h"

namespace values {
namespace {

// At most this many characters after the leading blanks are looked at.
constexpr std::size_t kWindowLength = 128;
// Significant digits kept in the 64-bit whole number M.
constexpr int kSignificantDigits = 19;
// The decimal exponent stops growing here.
constexpr int kMaxExponent = 32767;
// The decimal exponent n of M * 10^n is limited to this range: beyond it the
// value overflows or rounds to 0 in any case.
constexpr int kMinScale = -346;
constexpr int kMaxScale = 314;
// The largest double whose product with 10000 is at most 2^63 - 1; the next
// one, 922337203685477.625, is beyond both ends of the signed 64-bit range.
constexpr double kMaxCurrency = 922337203685477.5;

constexpr int kEnd = -1;

// The window of characters being read, and the position in it.
struct Reader {
  std::string_view window;
  std::size_t position = 0;

  // The byte at the position, or kEnd past the window.
  int peek() const {
    return position < window.size() ? static_cast<unsigned char>(window[position]) : kEnd;
  }
  void advance() { ++position; }
  // Space, tab, line feed and carriage return, which a decimal number skips.
  void skipBlanks() {
    while (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r') advance();
  }
  // An optional "+" or "-"; true for "-".
  bool readSign() {
    const int c = peek();
    if (c == '+' || c == '-') advance();
    return c == '-';
  }
};

Reader windowOf(const Text& text) {
  const std::string_view bytes = text.bytes();
  const std::size_t start = std::min(bytes.find_first_not_of(" \t\n"), bytes.size());
  return Reader{bytes.substr(start, kWindowLength)};
}

int decimalDigit(int c) {
  return c >= '0' && c <= '9' ? c - '0' : kEnd;
}

// The value of c as a digit of the base (8 or 16), or kEnd.
int patternDigit(int c, int base) {
  if (c >= '0' && c <= '7') return c - '0';
  if (base == 8) return kEnd;
  if (c == '8' || c == '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return kEnd;
}

enum class Suffix { none, anyNumber, integer, longInteger, currency };

Suffix suffixOf(int c) {
  switch (c) {
    case '!':
    case '#':
      return Suffix::anyNumber;
    case '%':
      return Suffix::integer;
    case '&':
      return Suffix::longInteger;
    case '@':
      return Suffix::currency;
    default:
      return Suffix::none;
  }
}

NumberResult typeMismatch() {
  return {0, ErrorNumber::typeMismatch};
}

// ---------------------------------------------------------------------------
// Decimal numbers.

struct DecimalNumber {
  bool negative = false;
  std::uint64_t significand = 0;  // the first 19 significant digits, unpadded
  int significantDigits = 0;      // how many digits significand holds
  int digitsBeforePoint = 0;      // leading zeros included
  int digitsAfterPoint = 0;
  int leadingZeros = 0;  // zeros before the first non-zero digit, on either side of the point
  bool hasPoint = false;
  bool hasExponentLetter = false;
  int exponent = 0;  // with its sign
};

void addDigit(DecimalNumber& d, int digit) {
  ++(d.hasPoint ? d.digitsAfterPoint : d.digitsBeforePoint);
  if (digit == 0 && d.significantDigits == 0) {
    ++d.leadingZeros;
  } else if (d.significantDigits < kSignificantDigits) {
    d.significand = d.significand * 10 + static_cast<std::uint64_t>(digit);
    ++d.significantDigits;
  }
}

// Digits with at most one point among them; blanks between them are skipped.
void readMantissa(Reader& r, DecimalNumber& d) {
  for (;;) {
    r.skipBlanks();
    const int c = r.peek();
    if (decimalDigit(c) != kEnd) {
      addDigit(d, decimalDigit(c));
    } else if (c == '.' && !d.hasPoint) {
      d.hasPoint = true;
    } else {
      return;
    }
    r.advance();
  }
}

// E or D in either case, taken even with no digit after it, then an optional
// sign and digits; the value stays at kMaxExponent once it gets there.
void readExponent(Reader& r, DecimalNumber& d) {
  const int letter = r.peek();
  if (letter != 'E' && letter != 'e' && letter != 'D' && letter != 'd') return;
  d.hasExponentLetter = true;
  r.advance();
  r.skipBlanks();
  const bool negative = r.readSign();
  int value = 0;
  for (r.skipBlanks(); decimalDigit(r.peek()) != kEnd; r.skipBlanks()) {
    value = std::min(value * 10 + decimalDigit(r.peek()), kMaxExponent);
    r.advance();
  }
  d.exponent = negative ? -value : value;
}

DecimalNumber readDecimal(Reader& r) {
  DecimalNumber d;
  r.skipBlanks();
  d.negative = r.readSign();
  readMantissa(r, d);
  readExponent(r, d);
  r.skipBlanks();
  return d;
}

// x * 10^n with one rounded factor for each non-zero octal digit of |n|, from
// the lowest: 10^a, 10^(8b), 10^(64c), or their inverses for a negative n.
ExtendedFloat scaleByPowerOfTen(ExtendedFloat x, int n) {
  const int sign = n < 0 ? -1 : 1;
  int rest = n < 0 ? -n : n;
  for (int weight = 1; rest != 0; weight *= 8, rest /= 8) {
    if (rest % 8 != 0) x = multiply(x, powerOfTen(sign * (rest % 8) * weight));
  }
  return x;
}

NumberResult decimalValue(const DecimalNumber& d) {
  if (d.significand == 0) return {};  // +0, whatever the sign and the exponent
  std::uint64_t m = d.significand;
  for (int i = d.significantDigits; i < kSignificantDigits; ++i) m *= 10;
  const int n = std::clamp(d.exponent + d.digitsBeforePoint - d.leadingZeros - kSignificantDigits,
                           kMinScale, kMaxScale);
  ExtendedFloat x = scaleByPowerOfTen(extendedFromInteger(m), n);
  x.negative = d.negative;
  const double value = toDouble(x);
  if (std::isinf(value)) return {0, ErrorNumber::overflow};
  return {value, ErrorNumber::none};
}

bool decimalSuffixFits(Suffix suffix, const DecimalNumber& d, double value) {
  const bool whole = !d.hasPoint && !d.hasExponentLetter;
  switch (suffix) {
    case Suffix::integer:
      return whole && value >= -32768 && value <= 32767;
    case Suffix::longInteger:
      return whole && value >= -2147483648.0 && value <= 2147483647.0;
    case Suffix::currency:
      return !d.hasExponentLetter && d.digitsAfterPoint <= 4 && std::fabs(value) <= kMaxCurrency;
    default:
      return true;
  }
}

NumberResult readDecimalNumber(Reader& r) {
  const DecimalNumber d = readDecimal(r);
  const NumberResult result = decimalValue(d);
  if (result.error != ErrorNumber::none) return result;
  if (!decimalSuffixFits(suffixOf(r.peek()), d, result.value)) return typeMismatch();
  return result;
}

// ---------------------------------------------------------------------------
// Hexadecimal and octal numbers.

struct PatternNumber {
  bool negative = false;
  std::uint32_t digits = 0;  // the low 32 bits of the digits' value
};

// After "&": "H" hexadecimal, "O" octal, any other character octal starting
// there; an optional sign, then digits. Nothing is skipped.
PatternNumber readPattern(Reader& r) {
  r.advance();
  int base = 8;
  const int c = r.peek();
  if (c == 'H' || c == 'h') base = 16;
  if (c == 'H' || c == 'h' || c == 'O' || c == 'o') r.advance();
  PatternNumber p;
  p.negative = r.readSign();
  for (; patternDigit(r.peek(), base) != kEnd; r.advance()) {
    p.digits = p.digits * static_cast<std::uint32_t>(base) +
               static_cast<std::uint32_t>(patternDigit(r.peek(), base));
  }
  return p;
}

// A pattern with its upper 16 bits clear reads as a signed 16-bit number,
// any other as a signed 32-bit number.
double patternValue(const PatternNumber& p) {
  const std::uint32_t bits = p.negative ? 0u - p.digits : p.digits;
  if ((bits >> 16) == 0) return static_cast<std::int16_t>(bits);
  return static_cast<std::int32_t>(bits);
}

// The checks are made on the digits' value, before the sign is applied.
bool patternSuffixFits(Suffix suffix, const PatternNumber& p) {
  switch (suffix) {
    case Suffix::integer:
      return p.negative ? p.digits <= 0x8000u : p.digits < 0x10000u;
    case Suffix::longInteger:
      return p.negative ? p.digits <= 0x80000000u : p.digits < 0x80000000u;
    default:
      return true;  // "@" is taken like "!" here
  }
}

NumberResult readPatternNumber(Reader& r) {
  const PatternNumber p = readPattern(r);
  if (!patternSuffixFits(suffixOf(r.peek()), p)) return typeMismatch();
  return {patternValue(p), ErrorNumber::none};
}

}  // namespace

std::optional<double> shortDigitsValue(std::string_view bytes) {
  constexpr std::size_t kMostDigits = 7;
  if (bytes.empty() || bytes.size() > kMostDigits) return std::nullopt;
  std::uint32_t value = 0;
  for (const char c : bytes) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
  }
  return static_cast<double>(value);
}

std::optional<double> noNumberValue(std::string_view bytes) {
  static constexpr std::string_view kMayStartANumber = " \t\n\r+-.0123456789&EeDd";
  static constexpr std::array<bool, 256> kStartsNoNumber = [] {
    std::array<bool, 256> table{};
    table.fill(true);
    for (const char c : kMayStartANumber) table[static_cast<unsigned char>(c)] = false;
    return table;
  }();
  if (bytes.empty() || !kStartsNoNumber[static_cast<unsigned char>(bytes.front())]) {
    return std::nullopt;
  }
  return 0.0;
}

namespace {

// Kept out of line, so that a caller of textToNumber() carries the shortcut
// for digits alone.
[[gnu::noinline]] NumberResult textToNumberPastDigits(const Text& text) {
  if (const std::optional<double> value = noNumberValue(text.bytes())) return {*value};
  return textToNumberInFull(text);
}

}  // namespace

// Kept out of line, so that a caller of textToNumber() carries the short
// path alone.
[[gnu::noinline]] NumberResult textToNumberInFull(const Text& text) {
  Reader r = windowOf(text);
  return r.peek() == '&' ? readPatternNumber(r) : readDecimalNumber(r);
}

NumberResult textToNumber(const Text& text) {
  if (const std::optional<double> value = shortDigitsValue(text.bytes())) return {*value};
  return textToNumberPastDigits(text);
}

}  // namespace values
