#include "platform/terminal/capability_string.h"

#include <cstddef>

namespace platform {
namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

bool isLower(char c) {
  return c >= 'a' && c <= 'z';
}

bool isLetter(char c) {
  return isLower(c) || (c >= 'A' && c <= 'Z');
}

// The operators that take nothing after them: arithmetic, logic, tests and
// the conditional's parts.
constexpr std::string_view kPlainOperators = "%c+-*/m&|^=<>AO!~i?te;dxXo";

// The printf-like form %[[:]flags][width[.precision]]conversion, from just
// after the %; `at` ends on the conversion. True when it is a number's.
bool formatTakesNumber(std::string_view s, std::size_t& at) {
  if (at < s.size() && s[at] == ':') ++at;
  while (at < s.size() && (s[at] == '-' || s[at] == '+' || s[at] == '#' || s[at] == ' ')) ++at;
  while (at < s.size() && (isDigit(s[at]) || s[at] == '.')) ++at;
  if (at >= s.size()) return false;
  const char conversion = s[at];
  return conversion == 'd' || conversion == 'o' || conversion == 'x' || conversion == 'X' ||
         conversion == 'c';
}

// The operator after a %, from `at` (just after it) to its last byte, which
// `at` is left on. False for one that reads a string or is not an operator.
bool operatorTakesNumbers(std::string_view s, std::size_t& at) {
  const char op = s[at];
  if (op == 'p') return ++at < s.size() && s[at] >= '1' && s[at] <= '9';
  if (op == 'P' || op == 'g') return ++at < s.size() && isLetter(s[at]);
  if (op == '\'') {
    at += 2;
    return at < s.size() && s[at] == '\'';
  }
  if (op == '{') {
    while (++at < s.size() && isDigit(s[at])) {
    }
    return at < s.size() && s[at] == '}';
  }
  if (op == ':' || op == '#' || op == ' ' || op == '.' || isDigit(op)) {
    return formatTakesNumber(s, at);
  }
  return kPlainOperators.find(op) != std::string_view::npos;
}

// The length of the padding mark at the start of `s` ("$<" digits, an
// optional decimal, then '*' and '/' in any order, ">"), or 0.
std::size_t paddingLength(std::string_view s) {
  if (!s.starts_with("$<")) return 0;
  std::size_t at = 2;
  const std::size_t digitsFrom = at;
  while (at < s.size() && isDigit(s[at])) ++at;
  if (at == digitsFrom) return 0;
  if (at < s.size() && s[at] == '.') {
    ++at;
    while (at < s.size() && isDigit(s[at])) ++at;
  }
  while (at < s.size() && (s[at] == '*' || s[at] == '/')) ++at;
  return at < s.size() && s[at] == '>' ? at + 1 : 0;
}

}  // namespace

bool takesNumbersOnly(std::string_view capability) {
  for (std::size_t at = 0; at < capability.size(); ++at) {
    if (capability[at] != '%') continue;
    if (++at >= capability.size() || !operatorTakesNumbers(capability, at)) return false;
  }
  return true;
}

std::string withoutPadding(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t padding = paddingLength(bytes.substr(at));
    if (padding > 0) {
      at += padding;
      continue;
    }
    out += bytes[at++];
  }
  return out;
}

}  // namespace platform
