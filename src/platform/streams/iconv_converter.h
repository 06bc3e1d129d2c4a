#pragma once
// One iconv conversion from one codeset to another, open for as long as the
// object lives.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class Converter {
 public:
  Converter(const char* to, const char* from);
  ~Converter();
  Converter(Converter&& other) noexcept;
  Converter& operator=(Converter&& other) noexcept;
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Whether iconv knows both codesets.
  bool ok() const { return handle_ != nullptr; }

  // The whole of `in` (at most 16 bytes) converted, or nothing when any of
  // it has no exact counterpart in the target codeset.
  std::optional<std::string> convert(std::string_view in) const;

  // What the first character of some input converts to.
  enum class Outcome {
    converted,   // `length` bytes of the input gave `output`
    invalid,     // the input does not start with a character of the codeset
    incomplete,  // the input ends inside its first character
  };
  struct First {
    Outcome outcome = Outcome::invalid;
    std::size_t length = 0;
    std::string output;
  };
  // Converts the first character of `in` (at most 16 bytes), giving at most
  // `outputLimit` bytes; a conversion that makes no output counts as invalid.
  First convertFirst(std::string_view in, std::size_t outputLimit) const;

 private:
  void* handle_ = nullptr;  // the iconv_t; nothing when iconv_open failed
};

}  // namespace platform
