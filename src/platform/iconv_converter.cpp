/*
 * Wraps one iconv descriptor, owned by a single Converter at a time, and converts short byte
 * strings with it. One method demands that the input convert whole and exactly; the other takes
 * only the leading character and reports how many bytes it used. Both first reset the descriptor,
 * so calls do not depend on each other.
 */
#include "platform/iconv_converter.h"

#include <errno.h>
#include <iconv.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

namespace platform {
namespace {

// Input bytes past this many are not looked at.
constexpr std::size_t kMaxInput = 16;

iconv_t failed() {
  return reinterpret_cast<iconv_t>(static_cast<std::intptr_t>(-1));
}

iconv_t descriptor(void* handle) {
  return static_cast<iconv_t>(handle);
}

}  // namespace

Converter::Converter(const char* to, const char* from) {
  const iconv_t cd = iconv_open(to, from);
  if (cd != failed()) handle_ = cd;
}

Converter::~Converter() {
  if (ok()) iconv_close(descriptor(handle_));
}

Converter::Converter(Converter&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}

// The swap hands the old descriptor to `other`, whose destructor closes it.
Converter& Converter::operator=(Converter&& other) noexcept {
  std::swap(handle_, other.handle_);
  return *this;
}

std::optional<std::string> Converter::convert(std::string_view in) const {
  if (!ok()) return std::nullopt;
  const iconv_t cd = descriptor(handle_);
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  std::array<char, kMaxInput> input{};
  std::array<char, 32> output{};
  std::size_t inLeft = std::min(in.size(), input.size());
  std::copy_n(in.begin(), inLeft, input.begin());
  char* inAt = input.data();
  char* outAt = output.data();
  std::size_t outLeft = output.size();
  // The result counts inexact conversions and is -1 on error, so a test against 0 refuses both.
  const std::size_t inexact = iconv(cd, &inAt, &inLeft, &outAt, &outLeft);
  if (inexact != 0 || inLeft != 0) return std::nullopt;
  // With no input, iconv writes the bytes that return a stateful encoding to its initial state.
  if (iconv(cd, nullptr, nullptr, &outAt, &outLeft) != 0) return std::nullopt;
  return std::string(output.data(), outAt);
}

// The output buffer holds one character of the target, so iconv stops after
// the first character of the input and tells by errno why it stopped.
Converter::First Converter::convertFirst(std::string_view in, std::size_t outputLimit) const {
  if (!ok()) return {};
  const iconv_t cd = descriptor(handle_);
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  std::array<char, kMaxInput> input{};
  std::array<char, 32> output{};
  std::size_t inLeft = std::min(in.size(), input.size());
  std::copy_n(in.begin(), inLeft, input.begin());
  const std::size_t inSize = inLeft;
  char* inAt = input.data();
  char* outAt = output.data();
  std::size_t outLeft = std::min(outputLimit, output.size());
  errno = 0;
  const std::size_t result = iconv(cd, &inAt, &inLeft, &outAt, &outLeft);
  const int error = result == static_cast<std::size_t>(-1) ? errno : 0;
  // Output counts even when iconv reports an error: with a limit of 4 and UTF-32LE as target, "ab"
  // writes "a", stops for lack of room and gives 1 byte used.
  if (outAt != output.data()) {
    return {Outcome::converted, inSize - inLeft, std::string(output.data(), outAt)};
  }
  // EINVAL means the input ends inside a character, so more bytes may complete it.
  if (error == EINVAL) return {Outcome::incomplete, 0, {}};
  return {};
}

}  // namespace platform
