/*
 * Recognises a cursor style report in the bytes held so far, without consuming them. matchAnswer
 * checks the framing from the start on each call, so it can be asked again once more bytes have
 * come; styleOf then reads the number from the enclosed text.
 */
#include "platform/keys/cursor_style_answer.h"

#include <algorithm>
#include <string_view>

namespace platform::cursor_style {
namespace {

constexpr unsigned char kEsc = 0x1B;

bool isDigit(unsigned char b) {
  return b >= '0' && b <= '9';
}

// The style of a report `Ps SP q`; nothing for any other text.
std::optional<int> styleOf(std::span<const unsigned char> text) {
  const std::string_view form(reinterpret_cast<const char*>(text.data()), text.size());
  // Three or four characters leave one or two digits before the ending, so the style stays below
  // 100.
  if (form.size() < 3 || form.size() > 4 || !form.ends_with(" q")) return std::nullopt;
  const auto digits = text.first(form.size() - 2);
  if (!std::all_of(digits.begin(), digits.end(), isDigit)) return std::nullopt;
  int style = 0;
  for (const unsigned char d : digits) style = style * 10 + (d - '0');
  return style;
}

}  // namespace

// Esc P, a digit, `$ r`, the report in printable bytes, then ST (Esc \).
Answer matchAnswer(std::span<const unsigned char> bytes) {
  constexpr std::string_view kIntroducer = "\x1bP?$r";
  for (std::size_t i = 0; i < kIntroducer.size(); ++i) {
    if (i >= bytes.size()) return {};
    const bool fits = i == 2 ? isDigit(bytes[i]) : bytes[i] == kIntroducer[i];
    if (!fits) return {Answer::Kind::notAnswer};
  }
  for (std::size_t i = kIntroducer.size(); i < bytes.size(); ++i) {
    if (bytes[i] == kEsc) {
      if (i + 1 == bytes.size()) return {};
      if (bytes[i + 1] != '\\') return {Answer::Kind::notAnswer};
      // For Esc P 1 $ r 2 SP q Esc \, i is 8: the text is the 3 bytes from index 5, the length 10
      // and the style 2.
      const auto text = bytes.subspan(kIntroducer.size(), i - kIntroducer.size());
      return {Answer::Kind::answer, i + 2, styleOf(text)};
    }
    if (bytes[i] < 0x20 || bytes[i] > 0x7E) return {Answer::Kind::notAnswer};
  }
  return {};
}

}  // namespace platform::cursor_style
