#include "values/number_to_text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace values {
namespace {

constexpr int kExpandedDigits = 16;
constexpr int kShownDigits = 7;

// A positive value as the digits d1 d2 ... dn (d1 not 0, no trailing zeros)
// and the exponent e for which it is 0.d1d2...dn x 10^e.
struct Digits {
  std::array<char, kExpandedDigits> digit{};
  int count = 0;
  int exponent = 0;
};

void dropTrailingZeros(Digits& d) {
  while (d.count > 1 && d.digit[d.count - 1] == '0') --d.count;
}

// The first 16 significant digits of a positive finite value, correctly
// rounded. to_chars in scientific form writes "d.ddddddddddddddde+XX".
Digits expand(double value) {
  std::array<char, 32> buffer{};
  const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                     std::chars_format::scientific, kExpandedDigits - 1);
  Digits d;
  d.digit[0] = buffer[0];
  for (int i = 1; i < kExpandedDigits; ++i) d.digit[i] = buffer[i + 1];
  d.count = kExpandedDigits;
  const char* sign = buffer.data() + kExpandedDigits + 2;  // just past the 'e'
  int power = 0;
  std::from_chars(sign + 1, written.ptr, power);
  d.exponent = (*sign == '-' ? -power : power) + 1;
  dropTrailingZeros(d);
  return d;
}

// Rounds to 7 digits, half up on the 8th, carrying to the left.
void roundToShown(Digits& d) {
  if (d.count <= kShownDigits) return;
  const bool up = d.digit[kShownDigits] >= '5';
  d.count = kShownDigits;
  if (up) {
    int i = kShownDigits - 1;
    while (i >= 0 && d.digit[i] == '9') d.digit[i--] = '0';
    if (i < 0) {
      d.digit[0] = '1';
      d.count = 1;
      ++d.exponent;
    } else {
      ++d.digit[i];
    }
  }
  dropTrailingZeros(d);
}

// The text being laid out, held in place: no result is longer than 13 bytes.
class Layout {
 public:
  void put(char c) { bytes_[size_++] = c; }
  void put(char c, int times) {
    for (; times > 0; --times) put(c);
  }
  void putDigits(const Digits& d, int from, int to) {
    for (int i = from; i < to; ++i) put(d.digit[i]);
  }
  std::string_view view() const { return std::string_view(bytes_.data(), size_); }

 private:
  std::array<char, 16> bytes_{};
  std::size_t size_ = 0;
};

void layOutPlain(Layout& out, const Digits& d) {
  const int before = d.exponent;  // digits before the point
  if (d.count <= before) {
    out.putDigits(d, 0, d.count);
    out.put('0', before - d.count);
  } else if (before > 0) {
    out.putDigits(d, 0, before);
    out.put('.');
    out.putDigits(d, before, d.count);
  } else {
    out.put('.');
    out.put('0', -before);
    out.putDigits(d, 0, d.count);
  }
}

void layOutExponentForm(Layout& out, const Digits& d) {
  out.put(d.digit[0]);
  if (d.count > 1) {
    out.put('.');
    out.putDigits(d, 1, d.count);
  }
  const int power = d.exponent - 1;
  out.put('E');
  out.put(power < 0 ? '-' : '+');
  const int magnitude = std::abs(power);  // below 100 for every single-precision number
  out.put(static_cast<char>('0' + magnitude / 10));
  out.put(static_cast<char>('0' + magnitude % 10));
}

bool fitsPlainForm(const Digits& d) {
  return d.exponent <= kShownDigits && d.exponent - d.count >= -kShownDigits;
}

}  // namespace

Text numberToText(float number) {
  if (number == 0) return Text(std::string_view(" 0"));
  if (std::isnan(number)) return Text(std::string_view(" NAN"));
  if (std::isinf(number)) return Text(std::string_view(number < 0 ? "-INF" : " INF"));
  Layout out;
  out.put(number < 0 ? '-' : ' ');
  Digits d = expand(std::fabs(static_cast<double>(number)));
  roundToShown(d);
  if (fitsPlainForm(d)) {
    layOutPlain(out, d);
  } else {
    layOutExponentForm(out, d);
  }
  return Text(out.view());
}

}  // namespace values
