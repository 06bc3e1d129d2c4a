/*
 * Checks the text and number operations through tables of inputs and exact results. Texts are
 * treated as raw bytes, with zero bytes and bytes above 127 among the cases. Operations that can
 * fail return an error beside the text, and the tests check both, since an empty text is also a
 * valid result.
 */
#include "values/text_ops.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <string_view>

namespace values {
namespace {

Text text(std::string_view bytes) {
  return Text(bytes);
}

TEST(TextOps, LengthCountsEveryByte) {
  EXPECT_EQ(textLength(Text()), 0);
  // The explicit length keeps the zero byte; a view made from the bare literal would end before
  // it.
  EXPECT_EQ(textLength(text(std::string_view("a\0\xFF", 3))), 3);
}

TEST(TextOps, AssignReplacesWhateverTheDestinationHeld) {
  const Text source = text("12");
  Text destination = text("a longer old value");
  assignText(source, destination);
  EXPECT_EQ(destination, source);
  assignText(Text(), destination);
  EXPECT_EQ(textLength(destination), 0);
  // Emptying the destination after the copy must leave the source as it was.
  EXPECT_EQ(source, text("12"));
}

TEST(TextOps, TrimLeadingBlanksRemovesOnlyLeadingByte32) {
  struct Case {
    std::string_view in, out;
  };
  const Case cases[] = {
      {" 1234", "1234"},
      {"   ", ""},
      {"", ""},
      {"12 ", "12 "},
      {"  a b ", "a b "},
      {"\t 1", "\t 1"},
      {std::string_view("\0 1", 3), std::string_view("\0 1", 3)},
      {" \xFF", "\xFF"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(trimLeadingBlanks(text(c.in)), text(c.out)) << '"' << c.in << '"';
  }
}

TEST(TextOps, SubstringTakesAtMostCountBytesFromStart) {
  struct Case {
    std::string_view in;
    int start, count;
    std::string_view out;
  };
  // Positions count from 1. A start past the end gives an empty text without an error, and a count
  // that is too large stops at the end: start 3, count 9 of "1234" gives "34".
  const Case cases[] = {
      {"1234", 1, 1, "1"},    {"1234", 4, 1, "4"},    {"1234", 5, 1, ""},   {"", 1, 1, ""},
      {"123", 4, 1, ""},      {"1234", 2, 0, ""},     {"1234", 2, 2, "23"}, {"1234", 3, 9, "34"},
      {"1234", 1, 4, "1234"}, {"1234", 40000, 1, ""},
  };
  for (const Case& c : cases) {
    const TextResult r = substring(text(c.in), c.start, c.count);
    EXPECT_EQ(r.error, ErrorNumber::none) << c.in << ' ' << c.start << ' ' << c.count;
    EXPECT_EQ(r.text, text(c.out)) << c.in << ' ' << c.start << ' ' << c.count;
  }
}

TEST(TextOps, RightPartTakesTheLastCountBytes) {
  struct Case {
    std::string_view in;
    int count;
    std::string_view out;
  };
  const Case cases[] = {
      {" 5", 2, " 5"}, {" 5", 1, "5"}, {" 112", 2, "12"}, {"7", 2, "7"},
      {"7", 0, ""},    {"", 3, ""},    {"abc", 3, "abc"},
  };
  for (const Case& c : cases) {
    const TextResult r = rightPart(text(c.in), c.count);
    EXPECT_EQ(r.error, ErrorNumber::none) << c.in << ' ' << c.count;
    EXPECT_EQ(r.text, text(c.out)) << c.in << ' ' << c.count;
  }
}

TEST(TextOps, BadPositionOrCountIsAnIllegalFunctionCall) {
  const Text t = text("1234");
  // The arguments are judged before the text: start 0 is an error even when the text is empty and
  // the count is 0.
  const TextResult results[] = {substring(t, 0, 1),  substring(t, -1, 1),
                                substring(t, 1, -1), substring(Text(), 0, 0),
                                rightPart(t, -1),    rightPart(Text(), -1)};
  for (const TextResult& r : results) {
    EXPECT_EQ(r.error, ErrorNumber::illegalFunctionCall);
    EXPECT_EQ(textLength(r.text), 0);
  }
}

TEST(TextOps, CompareTextsOrdersUnsignedBytesThenLength) {
  struct Case {
    std::string_view a, b;
    Ordering expected;
  };
  // The first differing byte decides, and length matters only when one text is a prefix of the
  // other. Bytes compare unsigned: as signed chars, 0x80 would be -128 and sort before 0x7F.
  const Case cases[] = {
      {"0", "0", Ordering::equal},
      {"", "", Ordering::equal},
      {"0", "00", Ordering::less},
      {"1234 ", "1234", Ordering::greater},
      {"1234", " 1234", Ordering::greater},
      {"", " ", Ordering::less},
      {"\x7F", "\x80", Ordering::less},
      {"\xFF", "a", Ordering::greater},
      {"Aa", "aA", Ordering::less},
      {std::string_view("a\0b", 3), std::string_view("a\0c", 3), Ordering::less},
      {std::string_view("a\0", 2), "a", Ordering::greater},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(compareTexts(text(c.a), text(c.b)), c.expected) << '"' << c.a << "\" \"" << c.b;
  }
}

TEST(TextOps, WholePartRoundsTowardMinusInfinity) {
  struct Case {
    double x, expected;
  };
  // Negative fractions go down, so -2.5 gives -3 where truncation would give -2. The draw case is
  // about 225.9999989, which would round to 226 if the product were narrowed to a float before the
  // whole part is taken.
  const Case cases[] = {
      {7640.66, 7640},
      {1234, 1234},
      {0.5, 0},
      {-2.5, -3},
      {-0.25, -1},
      {9999.999999, 9999},
      // A draw times 9999 stays below 226 in double precision.
      {379203.0 / 16777216 * 9999, 225},
      {-1e20, -1e20},
  };
  for (const Case& c : cases) EXPECT_EQ(wholePart(c.x), c.expected) << c.x;
}

TEST(TextOps, ToIndexRoundsHalfToEvenAndSaturates) {
  struct Case {
    double x;
    std::int16_t expected;
  };
  constexpr double kInf = std::numeric_limits<double>::infinity();
  // Ties go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. 0.49999999999999994 catches
  // rounding done by adding 0.5, since that sum is already 1. 32767.5 would round to 32768, past
  // the 16-bit range, so it stays at 32767; NaN gives 0.
  const Case cases[] = {
      {1, 1},
      {2, 2},
      {3, 3},
      {4, 4},
      {2.5, 2},
      {3.5, 4},
      {-2.5, -2},
      {-1.5, -2},
      {0.49999999999999994, 0},
      {1.4999999, 1},
      {1.5000001, 2},
      {-0.4, 0},
      {32767.4, 32767},
      {32767.5, 32767},
      {-32768.5, -32768},
      {1e10, 32767},
      {-1e10, -32768},
      {kInf, 32767},
      {-kInf, -32768},
      {std::nan(""), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(toIndex(c.x), c.expected) << c.x;
}

TEST(TextOps, CompareNumbersIsExact) {
  struct Case {
    double a, b;
    Ordering expected;
  };
  // No tolerance and no narrowing: as floats, 999.0000001 would equal 999 and 16777217 would equal
  // 16777216.
  const Case cases[] = {
      {999.0000001, 999, Ordering::greater},
      {999, 999.0000001, Ordering::less},
      {1000, 1000, Ordering::equal},
      {0.0, -0.0, Ordering::equal},
      // The single-precision 0.1 is a little above the double 0.1.
      {0.1f, 0.1, Ordering::greater},
      {9999.0f, 9999, Ordering::equal},
      {16777217.0, 16777216.0f, Ordering::greater},
  };
  for (const Case& c : cases) EXPECT_EQ(compareNumbers(c.a, c.b), c.expected) << c.a << ' ' << c.b;
}

}  // namespace
}  // namespace values
