/*
 * Checks how a float is written as text: a sign place, then at most seven significant digits,
 * plain or with an exponent. Tables fix chosen layouts and roundings, one loop covers each whole
 * number below ten million, and a random run reads the text back and measures the error.
 */
#include "values/number_to_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <string_view>

namespace values {
namespace {

TEST(NumberToText, Layouts) {
  struct Case {
    float number;
    std::string_view text;
  };
  // Whole numbers stay plain up to seven digits, and fractions while seven decimals hold them:
  // .1234567 does, but 0.01234567 would need eight and takes an exponent. 12345665 is a tie that
  // shows the rounding is half up, as half to even would give 1.234566.
  const Case cases[] = {
      {0, " 0"},
      {-0.0f, " 0"},
      {7, " 7"},
      {12, " 12"},
      {1234, " 1234"},
      {9999, " 9999"},
      {1000000, " 1000000"},
      {1234567, " 1234567"},
      {9999999, " 9999999"},
      {10000000, " 1E+07"},
      {12345678, " 1.234568E+07"},
      {12345675, " 1.234568E+07"},  // half up on an exact tie
      {12345665, " 1.234567E+07"},
      {16777216, " 1.677722E+07"},
      {-12345678, "-1.234568E+07"},
      {-3, "-3"},
      {-1234, "-1234"},
      {0.5f, " .5"},
      {-0.5f, "-.5"},
      {2.5f, " 2.5"},
      {100.25f, " 100.25"},
      {1.0f / 3, " .3333333"},
      {2.0f / 3, " .6666667"},
      {0.0123f, " .0123"},
      {0.1234567f, " .1234567"},
      {0.01234567f, " 1.234567E-02"},
      {123456.7f, " 123456.7"},
      {0.99999994f, " .9999999"},
      {0.0000001f, " .0000001"},
      {0.00000015f, " 1.5E-07"},
      {-0.00000015f, "-1.5E-07"},
      {0.00000001f, " 1E-08"},
      {9.999999e-8f, " 9.999999E-08"},
      {3.4e38f, " 3.4E+38"},
      {1e10f, " 1E+10"},
      {123456789.0f, " 1.234568E+08"},
      {std::numeric_limits<float>::max(), " 3.402823E+38"},
      {std::numeric_limits<float>::min(), " 1.175494E-38"},
      {std::numeric_limits<float>::denorm_min(), " 1.401298E-45"},
  };
  for (const Case& c : cases) EXPECT_EQ(numberToText(c.number).bytes(), c.text) << c.number;
}

// Seven nines and an 8th digit of 5 or more round up into a new first digit,
// which can also move the number between the two forms.
TEST(NumberToText, CarryOutOfTheFirstDigit) {
  struct Case {
    float number;
    std::string_view text;
  };
  // The first number is 9.999999776E-03: its 8th digit, 7, carries through all the nines to .01,
  // which fits the plain form again.
  const Case cases[] = {
      {0.009999999776482582f, " .01"},    {9.999999974752427e-07f, " .000001"},
      {9.99999993922529e-09f, " 1E-08"},  {99999997952.0f, " 1E+11"},
      {9.999999680285692e+37f, " 1E+38"},
  };
  for (const Case& c : cases) EXPECT_EQ(numberToText(c.number).bytes(), c.text) << c.number;
}

TEST(NumberToText, NonFiniteNumbers) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(numberToText(kInf).bytes(), " INF");
  EXPECT_EQ(numberToText(-kInf).bytes(), "-INF");
  EXPECT_EQ(numberToText(std::numeric_limits<float>::quiet_NaN()).bytes(), " NAN");
}

TEST(NumberToText, EveryWholeNumberBelowTenMillionIsABlankAndItsDigits) {
  // The leading blank stays in place while each pass writes its digits from index 1 on.
  char expected[16] = {' '};
  int failures = 0;
  // Stops after ten failures, so a broken conversion does not flood the log. Each of these numbers
  // is below 2^24, so the cast to float is exact.
  for (int n = 0; n <= 9'999'999 && failures < 10; ++n) {
    const auto written = std::to_chars(expected + 1, expected + sizeof expected, n);
    const Text text = numberToText(static_cast<float>(n));
    if (text.bytes() != std::string_view(expected, written.ptr)) {
      ADD_FAILURE() << n << " gave \"" << text.bytes() << '"';
      ++failures;
    }
  }
}

// Any finite number: the text is well formed and reads back within half a
// unit of its 7th significant digit.
TEST(NumberToText, RandomNumbersReadBackWithinSevenDigits) {
  // A fixed seed gives the same numbers on each run, so a failure can be repeated.
  std::mt19937 generator(866);
  int checked = 0;
  while (checked < 200'000) {
    // Random bits, not random values, spread the numbers over the whole range of exponents, tiny
    // ones included. Zeros, infinities and NaNs are passed over uncounted.
    const float number = std::bit_cast<float>(static_cast<std::uint32_t>(generator()));
    if (!std::isfinite(number) || number == 0) continue;
    ++checked;
    const Text result = numberToText(number);
    const std::string_view text = result.bytes();
    ASSERT_GE(text.size(), 2u) << number;
    // The longest form is a sign, a digit, the point, six digits and a four-character exponent: 1
    // + 1 + 1 + 6 + 4 = 13, as in "-1.234568E+07".
    ASSERT_LE(text.size(), 13u) << number;
    ASSERT_EQ(text[0], number < 0 ? '-' : ' ') << number;
    ASSERT_EQ(text.find_first_not_of("0123456789.E+-", 1), std::string_view::npos) << text;
    double back = 0;
    // Reading starts after the sign place, since from_chars() accepts no leading blank; the result
    // is therefore compared with the magnitude.
    const auto read = std::from_chars(text.data() + 1, text.data() + text.size(), back);
    ASSERT_EQ(read.ptr, text.data() + text.size()) << text;
    const double exact = std::fabs(static_cast<double>(number));
    // Half a unit of the 7th digit weighs most just above a power of ten: near 1.000000 it is 5e-7
    // of the number, near 9.999999 about a tenth of that. The slight excess leaves room for
    // rounding in double.
    EXPECT_LE(std::fabs(back - exact), 5.0000001e-7 * exact) << number << " gave " << text;
  }
}

}  // namespace
}  // namespace values
