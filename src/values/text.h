#pragma once
// Text: a byte string in code page 866 of 0 to 32,767 bytes, with no
// terminator; every byte value may occur. Positions in the public text
// operations count from 1. Texts are values: copying a text copies its bytes.

#include <cstdint>
#include <string>
#include <string_view>

namespace values {

using Byte = unsigned char;

inline constexpr int kMaxTextLength = 32767;

class Text {
 public:
  Text() = default;
  explicit Text(std::string bytes) : bytes_(std::move(bytes)) {}
  explicit Text(std::string_view bytes) : bytes_(bytes) {}

  int length() const { return static_cast<int>(bytes_.size()); }
  bool empty() const { return bytes_.empty(); }
  // The byte at 0-based index i.
  Byte at(int i) const { return static_cast<Byte>(bytes_[static_cast<size_t>(i)]); }
  std::string_view bytes() const { return bytes_; }
  void append(Byte b) { bytes_.push_back(static_cast<char>(b)); }
  void append(std::string_view more) { bytes_.append(more); }

  friend bool operator==(const Text&, const Text&) = default;

 private:
  std::string bytes_;
};

}  // namespace values
