#include "platform/streams/iconv_converter.h"

#include <errno.h>
#include <iconv.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

namespace platform {
namespace {

constexpr std::size_t kMaxInput = 16;
constexpr std::size_t kMaxOutput = 32;

iconv_t failed() {
  return reinterpret_cast<iconv_t>(static_cast<std::intptr_t>(-1));
}

iconv_t descriptor(void* handle) {
  return static_cast<iconv_t>(handle);
}

// One conversion from the descriptor's initial state: at most kMaxInput
// bytes of the input, copied (iconv takes a pointer to non-const), into at
// most `outputLimit` bytes.
class Pass {
 public:
  Pass(iconv_t cd, std::string_view in, std::size_t outputLimit)
      : cd_(cd),
        inLeft_(std::min(in.size(), input_.size())),
        inSize_(inLeft_),
        outLeft_(std::min(outputLimit, output_.size())) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    std::copy_n(in.begin(), inLeft_, input_.begin());
  }
  Pass(const Pass&) = delete;
  Pass& operator=(const Pass&) = delete;

  // iconv's result: the characters converted inexactly, or -1 with errno.
  std::size_t run() { return iconv(cd_, &inAt_, &inLeft_, &outAt_, &outLeft_); }
  // Writes what brings the target back to its initial state.
  bool finish() { return iconv(cd_, nullptr, nullptr, &outAt_, &outLeft_) == 0; }
  std::size_t read() const { return inSize_ - inLeft_; }
  bool readAll() const { return inLeft_ == 0; }
  std::string written() const {
    return std::string(output_.data(), static_cast<std::size_t>(outAt_ - output_.data()));
  }

 private:
  iconv_t cd_;
  std::array<char, kMaxInput> input_{};
  std::array<char, kMaxOutput> output_{};
  char* inAt_ = input_.data();
  char* outAt_ = output_.data();
  std::size_t inLeft_;
  std::size_t inSize_;
  std::size_t outLeft_;
};

}  // namespace

Converter::Converter(const char* to, const char* from) {
  const iconv_t cd = iconv_open(to, from);
  if (cd != failed()) handle_ = cd;
}

Converter::~Converter() {
  if (ok()) iconv_close(descriptor(handle_));
}

Converter::Converter(Converter&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}

Converter& Converter::operator=(Converter&& other) noexcept {
  std::swap(handle_, other.handle_);
  return *this;
}

std::optional<std::string> Converter::convert(std::string_view in) const {
  if (!ok()) return std::nullopt;
  Pass pass(descriptor(handle_), in, kMaxOutput);
  if (pass.run() != 0 || !pass.readAll() || !pass.finish()) return std::nullopt;
  return pass.written();
}

// The output buffer holds one character of the target, so iconv stops after
// the first character of the input and tells by errno why it stopped.
Converter::First Converter::convertFirst(std::string_view in, std::size_t outputLimit) const {
  if (!ok()) return {};
  Pass pass(descriptor(handle_), in, outputLimit);
  errno = 0;
  const std::size_t result = pass.run();
  const int error = result == static_cast<std::size_t>(-1) ? errno : 0;
  std::string output = pass.written();
  if (!output.empty()) return {Outcome::converted, pass.read(), std::move(output)};
  if (error == EINVAL) return {Outcome::incomplete, 0, {}};
  return {};
}

}  // namespace platform
