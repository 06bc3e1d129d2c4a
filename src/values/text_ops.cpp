/*
 * Implements the operations as thin layers over a Text's byte view and the helpers of
 * whole_numbers.h. Arguments are checked or clamped before a view is cut or a double is cast,
 * since substr throws past the end and an out-of-range cast is undefined. Bad counts and positions
 * come back as an error beside an empty text.
 */
#include "values/text_ops.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>
#include <utility>

#include "values/whole_numbers.h"

namespace values {
namespace {

// Uses < alone, so a NaN, for which both tests are false, comes out as equal.
template <typename T>
Ordering orderOf(const T& a, const T& b) {
  if (a < b) return Ordering::less;
  if (b < a) return Ordering::greater;
  return Ordering::equal;
}

}  // namespace

int textLength(const Text& text) {
  return text.length();
}

void assignText(const Text& source, Text& destination) {
  destination = source;
}

void assignText(Text&& source, Text& destination) {
  destination = std::move(source);
}

Text trimLeadingBlanks(const Text& text) {
  const std::string_view bytes = text.bytes();
  const std::size_t first = bytes.find_first_not_of(' ');
  if (first == std::string_view::npos) return Text();
  return Text(bytes.substr(first));
}

TextResult substring(const Text& text, int start, int count) {
  if (start < 1 || count < 0) return {Text(), ErrorNumber::illegalFunctionCall};
  if (start > text.length()) return {};
  const auto from = static_cast<std::size_t>(start - 1);
  // substr stops at the end by itself: "abc" from 2 for 9 bytes gives "bc".
  return {Text(text.bytes().substr(from, static_cast<std::size_t>(count)))};
}

TextResult rightPart(const Text& text, int count) {
  if (count < 0) return {Text(), ErrorNumber::illegalFunctionCall};
  const int kept = std::min(count, text.length());
  const auto from = static_cast<std::size_t>(text.length() - kept);
  return {Text(text.bytes().substr(from))};
}

Ordering compareTexts(const Text& a, const Text& b) {
  // std::string_view compares through char_traits<char>, which orders bytes
  // as unsigned char, and treats a prefix as the lesser; once.
  const int order = a.bytes().compare(b.bytes());
  if (order < 0) return Ordering::less;
  return order > 0 ? Ordering::greater : Ordering::equal;
}

double wholePart(double x) {
  return wholeBelow(x);
}

std::int16_t toIndex(double x) {
  using Limits = std::numeric_limits<std::int16_t>;
  // NaN fails both range tests below, so without this line it would reach the cast.
  if (std::isnan(x)) return 0;
  const double rounded = nearestWhole(x);
  // The range is tested after rounding: 32767.5 rounds to 32768 and gives 32767.
  if (rounded <= Limits::min()) return Limits::min();
  if (rounded >= Limits::max()) return Limits::max();
  return static_cast<std::int16_t>(rounded);
}

Ordering compareNumbers(double a, double b) {
  return orderOf(a, b);
}

}  // namespace values
