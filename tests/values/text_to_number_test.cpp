#include "values/text_to_number.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "support/long_double_oracle.h"

namespace values {
namespace {

constexpr ErrorNumber kNone = ErrorNumber::none;
constexpr ErrorNumber kOverflow = ErrorNumber::overflow;
constexpr ErrorNumber kMismatch = ErrorNumber::typeMismatch;

NumberResult read(const std::string& s) {
  return textToNumber(Text(s));
}

std::uint64_t bitsOf(double d) {
  return std::bit_cast<std::uint64_t>(d);
}

struct Case {
  std::string text;
  double value;
  ErrorNumber error = kNone;
};

// Values are compared bit for bit, so that -0 and +0 differ.
void expectCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    const NumberResult r = read(c.text);
    EXPECT_EQ(r.error, c.error) << '"' << c.text << '"';
    EXPECT_EQ(bitsOf(r.value), bitsOf(c.value))
        << '"' << c.text << "\" gives " << std::hexfloat << r.value << " instead of " << c.value;
  }
}

TEST(TextToNumber, ReadsDecimalNumbers) {
  expectCases({
      {"1234", 1234},
      {" \t\n1234", 1234},
      {"\r1234", 1234},  // not a leading blank, but skipped inside the number
      {"+1234", 1234},
      {"-1234", -1234},
      {"- 12", -12},
      {"01234", 1234},
      {"1 2 3 4", 1234},
      {"1234 5", 12345},
      {"1\t2\n3\r4", 1234},
      {"1234abc", 1234},
      {"1234-5", 1234},
      {"12,34", 12},
      {"1.2.3", 1.2},
      {"1234.5", 1234.5},
      {"-.5", -0.5},
      {"1234.0", 1234},
      {"1.234E3", 1234},
      {"1.234e3", 1234},
      {"1.234D3", 1234},
      {"1.234d+3", 1234},
      {"12340E-1", 1234},
      {".1234E4", 1234},
      {"1 E 2", 100},
      {"1E2.5", 100},
      {"1234E", 1234},
      {"1234E+", 1234},
      {"1234E-x", 1234},
      {"1E308", 1e308},
      {"0.001234", 0.001234},
      {"1234.00000000000000001", 1234},
      // The 20th digit is dropped, not rounded: the value stays below the
      // midpoint 2^64 + 2048, where the nearest double would be 2^64 + 4096.
      {"18446744073709553665", 0x1p64},
      {"1.7976931348623157E308", 0x1.fffffffffffffp1023},
      {"1.7976931348623158E308", 0x1.fffffffffffffp1023},
      {"4.9406564584124654E-324", 0x1p-1074},
      {"2.4703282292062328E-324", 0x1p-1074},  // just above half the smallest subnormal
      {"2.4703282292062327E-324", 0},          // just below it
      {"-1E-400", -0.0},
  });
}

TEST(TextToNumber, NoNonZeroDigitGivesPositiveZero) {
  expectCases({
      {"", 0},
      {"abc", 0},
      {"-", 0},
      {"+", 0},
      {".", 0},
      {"E5", 0},
      {"-0", 0},
      {"-0.000E-5", 0},
      {"0E999", 0},
      {"1E-400", 0},
      {"\r&H10", 0},
  });
}

TEST(TextToNumber, TooLargeNumbersOverflow) {
  expectCases({
      {"2E308", 0, kOverflow},
      {"1E400", 0, kOverflow},
      {"-1E400", 0, kOverflow},
      {"1E99999", 0, kOverflow},
      {"1.7976931348623159E308", 0, kOverflow},  // beyond 2^1024 - 2^970
      {"1E" + std::string(120, '9'), 0, kOverflow},
      {"1E-" + std::string(120, '9'), 0},
  });
}

TEST(TextToNumber, OnlyTheFirst128CharactersCount) {
  const std::string zeros127(127, '0');
  expectCases({
      {zeros127 + "5", 5},
      {zeros127 + "05", 0},
      {std::string(300, ' ') + zeros127 + "5", 5},  // leading blanks are not counted
      {"\r" + zeros127 + "5", 0},                   // a carriage return is
      {std::string(126, '0') + "1.%", 1},           // the suffix is out of sight
  });
  // 140 ones: 128 of them count, the first 19 significant.
  const std::string ones(140, '1');
  EXPECT_EQ(bitsOf(read(ones).value), bitsOf(read("1111111111111111111E109").value));
  EXPECT_NEAR(read(ones).value, 1.111111111111111e127, 1e113);
}

// Two texts with the same 19 digits and the same decimal exponent read alike,
// however the point and the exponent are written.
TEST(TextToNumber, PointAndLeadingZerosOnlyMoveTheExponent) {
  const std::string z50(50, '0'), z100(100, '0');
  const struct {
    std::string text, same;
  } pairs[] = {
      {"." + z100 + "1E400", "1E299"},
      {z100 + "1234567", "1234567"},
      {"0" + z50 + "." + z50 + "12E305", "12E253"},
      {"1234567890123456789" + std::string(40, '7') + ".5", "1234567890123456789E40"},
  };
  for (const auto& p : pairs) {
    EXPECT_EQ(bitsOf(read(p.text).value), bitsOf(read(p.same).value)) << p.text;
  }
}

TEST(TextToNumber, ReadsHexadecimalAndOctalNumbers) {
  expectCases({
      {"&H4D2", 1234},
      {"&h4d2", 1234},
      {"&O2322", 1234},
      {"&o2322", 1234},
      {"&2322", 1234},
      {" &H10", 16},
      {"&H", 0},
      {"&", 0},
      {"&H 4D2", 0},  // nothing is skipped inside
      {"&H4D2 5", 1234},
      {"&19", 1},  // 9 is not an octal digit
      {"&O8", 0},
      {"&HFFFF", -1},  // 16 bits: read as a signed 16-bit number
      {"&H7FFF", 32767},
      {"&H8000", -32768},
      {"&H10000", 65536},  // more bits: a signed 32-bit number
      {"&HFFFFFFFF", -1},
      {"&H80000000", -2147483648.0},
      {"&H+10", 16},
      {"&H-1", -1},
      {"&H-8000", -32768},
      {"&H-FFFF", -65535},
      {"&-10", -8},
      {"&H-", 0},
      {"&H123456789", 0x23456789},  // the low 32 bits of longer numbers
      {"&O40000000001", 1},
  });
}

TEST(TextToNumber, TypeSuffixMustFit) {
  expectCases({
      {"1234%", 1234},
      {"1234&", 1234},
      {"1234!", 1234},
      {"1234#", 1234},
      {"1234@", 1234},
      {"1234 %", 1234},
      {"1.5!", 1.5},
      {"1.5E3#", 1500},
      {"32767%", 32767},
      {"-32768%", -32768},
      {"2147483647&", 2147483647},
      {"-2147483648&", -2147483648.0},
      {"1.2345@", 1.2345},
      {"922337203685477.5@", 922337203685477.5},
      {"-922337203685477.5@", -922337203685477.5},
      {"1234$", 1234},  // not a suffix
      {"&HFFFF%", -1},
      {"&H-8000%", -32768},
      {"&H7FFFFFFF&", 2147483647},
      {"&H-80000000&", -2147483648.0},
      {"&HFFFFFFFF@", -1},
      {"&H10 %", 16},
      {"1.5%", 0, kMismatch},
      {"1234.0%", 0, kMismatch},
      {"99999%", 0, kMismatch},
      {"32768%", 0, kMismatch},
      {"-32769%", 0, kMismatch},
      {"1E%", 0, kMismatch},  // an exponent letter counts even without digits
      {"1E2&", 0, kMismatch},
      {"2147483648&", 0, kMismatch},
      {"-2147483649&", 0, kMismatch},
      {"1.23456@", 0, kMismatch},
      {"1E2@", 0, kMismatch},
      {"922337203685477.6@", 0, kMismatch},
      {"-922337203685477.6@", 0, kMismatch},
      {"&H10000%", 0, kMismatch},
      {"&H-8001%", 0, kMismatch},
      {"&H80000000&", 0, kMismatch},
      {"&H-80000001&", 0, kMismatch},
      {"2E308%", 0, kOverflow},  // the overflow comes first
      {"1E400@", 0, kOverflow},
  });
}

// M is multiplied by each rounded factor 10^a, 10^(8b), 10^(64c) in turn,
// lowest first, with a rounding after each product: for these texts that
// gives a different double from the correctly rounded reading.
TEST(TextToNumber, RoundsAtEachFactorOfThePowerOfTen) {
  const Case cases[] = {
      {"78259.61038624867069", 0x1.31b39c4245fp+16},         // 10^-6 10^-8
      {"7461075937010995542E-75", 0x1.76abe4e9eb04fp-187},   // 10^-3 10^-8 10^-64
      {"5092265296951493612E170", 0x1.d423463e65fb2p+626},   // 10^2 10^40 10^128
      {"8384018293401321809E175", 0x1.2604ca7ef9dd4p+644},   // 10^7 10^40 10^128
      {"4362487875724124922E-235", 0x1.33fe40271b998p-719},  // 10^-3 10^-40 10^-192
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bitsOf(read(c.text).value), bitsOf(c.value))
        << c.text << " gives " << std::hexfloat << read(c.text).value;
    EXPECT_NE(std::strtod(c.text.c_str(), nullptr), c.value) << c.text;
  }
}

// A whole number of up to 19 significant digits, written with ".0" or with an
// exponent that keeps it whole, reads as that number rounded to a double.
TEST(TextToNumber, WholeNumbersReadAsTheNearestDouble) {
  std::mt19937_64 random(20240601);
  for (int i = 0; i < 20000; ++i) {
    std::string digits(1, static_cast<char>('1' + random() % 9));
    const std::size_t length = 1 + random() % 19;
    while (digits.size() < length) digits.push_back(static_cast<char>('0' + random() % 10));
    const std::string n = std::to_string(length);
    const double expected = std::strtod(digits.c_str(), nullptr);
    for (const std::string& text : {digits, digits + ".0", digits + "00E-2", "." + digits + "E" + n,
                                    "0.000" + digits + "E+0" + std::to_string(length + 3)}) {
      ASSERT_EQ(read(text).value, expected) << text;
    }
  }
}

// What lies past the 128 characters after the leading blanks never matters,
// and any bytes give a finite value or an error.
TEST(TextToNumber, AnyBytesReadWithinTheWindow) {
  std::mt19937 random(7);
  const std::string alphabet = "0123456789.+-eEdD&HhOo%!#@ \t\r\n";
  for (int i = 0; i < 20000; ++i) {
    std::string text(random() % 4 == 0 ? random() % 200 : 0, ' ');
    const std::size_t length = random() % (i < 10 ? kMaxTextLength - 200 : 300);
    for (std::size_t k = 0; k < length; ++k) {
      text.push_back(random() % 4 == 0 ? static_cast<char>(random() % 256)
                                       : alphabet[random() % alphabet.size()]);
    }
    const std::size_t start = std::min(text.find_first_not_of(" \t\n"), text.size());
    const NumberResult whole = read(text);
    const NumberResult window = read(text.substr(start, 128));
    ASSERT_EQ(whole.error, window.error) << text;
    ASSERT_EQ(bitsOf(whole.value), bitsOf(window.value)) << text;
    if (whole.error == kNone) {
      ASSERT_TRUE(std::isfinite(whole.value)) << text;
    }
  }
}

#if BC_HAVE_LONG_DOUBLE_ORACLE
// Generated decimal texts against the x87 long double reading of their parts.
TEST(TextToNumber, AgreesWithTheLongDoubleOracle) {
  ASSERT_EQ(std::fegetround(), FE_TONEAREST);
  volatile long double one = 1;
  ASSERT_NE(one + std::ldexp(1.0L, -63), one) << "the x87 unit does not keep 64 bits";
  std::mt19937 random(1);
  auto next = [&] { return static_cast<unsigned>(random() & 0xFF); };
  int overflows = 0, subnormals = 0;
  for (int i = 0; i < 300000; ++i) {
    const support::DecimalCase c = support::makeDecimalCase(next);
    const support::OracleResult expected = support::oracleValue(c);
    const NumberResult r = read(c.text);
    overflows += expected.overflow;
    subnormals += std::fpclassify(expected.value) == FP_SUBNORMAL;
    ASSERT_EQ(r.error, expected.overflow ? kOverflow : kNone) << '"' << c.text << '"';
    ASSERT_EQ(bitsOf(r.value), bitsOf(expected.value))
        << '"' << c.text << "\" gives " << std::hexfloat << r.value << " instead of "
        << expected.value;
  }
  // The generator reaches both ends of the double range.
  EXPECT_GT(overflows, 1000);
  EXPECT_GT(subnormals, 1000);
}
#endif

}  // namespace
}  // namespace values

namespace values {
namespace {

// Every text of one to seven digits reads the same through the shortcut as
// through the full reading, to the bit (so -0 cannot appear, and "0000000"
// is +0).
TEST(TextToNumber, ShortcutForDigitsAgreesWithTheFullReading) {
  std::string digits;
  long checked = 0;
  for (std::size_t length = 1; length <= 7; ++length) {
    digits.assign(length, '0');
    for (;;) {
      const Text text(digits);
      const std::optional<double> fast = shortDigitsValue(digits);
      ASSERT_TRUE(fast.has_value()) << digits;
      const NumberResult full = textToNumberInFull(text);
      ASSERT_EQ(full.error, ErrorNumber::none) << digits;
      ASSERT_EQ(std::bit_cast<std::uint64_t>(*fast), std::bit_cast<std::uint64_t>(full.value))
          << digits;
      ++checked;
      std::size_t i = length;
      while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
      if (i == 0) break;
      ++digits[i - 1];
    }
  }
  EXPECT_EQ(checked, 11111110);
}

TEST(TextToNumber, ShortcutDeclinesAnythingButOneToSevenDigits) {
  using namespace std::string_view_literals;
  for (const std::string_view text :
       {""sv, "12 34"sv, "1234E3"sv, "1234%"sv, "1234!"sv, "&H1"sv, "12345678"sv, "+123"sv, "-1"sv,
        " 123"sv, "123 "sv, "1.5"sv, "12\r"sv, "1\0002"sv, "\26123"sv}) {
    EXPECT_FALSE(shortDigitsValue(text).has_value()) << text;
  }
  // The full reading still gives those texts their values.
  EXPECT_EQ(textToNumber(Text(std::string("12 34"))).value, 1234);
  EXPECT_EQ(textToNumber(Text(std::string("1234E3"))).value, 1234000);
  EXPECT_EQ(textToNumber(Text(std::string("&H1"))).value, 1);
}

// Whatever its first byte and whatever follows it, a text the shortcut for
// no number takes reads as 0 with no error through the full reading too, to
// the bit; the shortcut declines every byte that may start a number.
TEST(TextToNumber, ShortcutForNoNumberAgreesWithTheFullReading) {
  using namespace std::string_view_literals;
  const std::string_view mayStart = " \t\n\r+-.0123456789&EeDd"sv;
  int taken = 0;
  for (int first = 0; first < 256; ++first) {
    for (const std::string_view rest : {""sv, "12"sv, "e5"sv, " 1"sv, "%"sv, "&H1"sv}) {
      std::string bytes(1, static_cast<char>(first));
      bytes += rest;
      SCOPED_TRACE(testing::PrintToString(bytes));
      const std::optional<double> fast = noNumberValue(bytes);
      EXPECT_EQ(fast.has_value(),
                mayStart.find(static_cast<char>(first)) == std::string_view::npos);
      if (!fast) continue;
      ++taken;
      const NumberResult full = textToNumberInFull(Text(bytes));
      EXPECT_EQ(full.error, ErrorNumber::none);
      EXPECT_EQ(std::bit_cast<std::uint64_t>(*fast), std::bit_cast<std::uint64_t>(full.value));
    }
  }
  EXPECT_EQ(taken, (256 - static_cast<int>(mayStart.size())) * 6);
  EXPECT_FALSE(noNumberValue("").has_value());
}

}  // namespace
}  // namespace values
