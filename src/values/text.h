#pragma once
// Text: a byte string in code page 866 of 0 to 32,767 bytes, with no
// terminator; every byte value may occur. Positions in the public text
// operations count from 1. Texts are values: copying a text copies its bytes.
//
// Nearly every text of a game is a few bytes (a guess, a prompt, a number),
// so a text of up to 16 bytes is held in place, and copying or moving it
// copies two words with no call; a longer one is held in a string.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace values {

using Byte = unsigned char;

inline constexpr int kMaxTextLength = 32767;

class Text {
 public:
  Text() = default;
  explicit Text(std::string_view bytes) { assign(bytes); }
  explicit Text(const std::string& bytes) : Text(std::string_view(bytes)) {}
  explicit Text(const char* bytes) : Text(std::string_view(bytes)) {}
  Text(const Text& other) : size_(other.size_) {
    if (isLong()) long_ = other.long_;
    std::memcpy(inPlace_, other.inPlace_, kInPlace);
  }
  Text(Text&& other) noexcept : size_(other.size_) { take(other); }
  Text& operator=(const Text& other) {
    if (this != &other) *this = Text(other);
    return *this;
  }
  Text& operator=(Text&& other) noexcept {
    if (this == &other) return *this;
    size_ = other.size_;
    take(other);
    return *this;
  }
  ~Text() = default;

  int length() const { return static_cast<int>(size_); }
  bool empty() const { return size_ == 0; }
  // The byte at 0-based index i.
  Byte at(int i) const { return static_cast<Byte>(data()[i]); }
  std::string_view bytes() const { return {data(), size_}; }
  void append(Byte b) {
    const char c = static_cast<char>(b);
    append(std::string_view(&c, 1));
  }
  void append(std::string_view more);

  friend bool operator==(const Text& a, const Text& b) { return a.bytes() == b.bytes(); }

 private:
  static constexpr std::size_t kInPlace = 16;

  bool isLong() const { return size_ > kInPlace; }
  const char* data() const { return isLong() ? long_.data() : inPlace_; }
  void assign(std::string_view bytes);
  // The bytes of `other`, whose size is already this text's; a long one is
  // left empty.
  void take(Text& other) {
    std::memcpy(inPlace_, other.inPlace_, kInPlace);
    if (!isLong()) return;
    long_ = std::move(other.long_);
    other.size_ = 0;
  }

  std::uint32_t size_ = 0;
  char inPlace_[kInPlace] = {};  // the bytes of a text of up to kInPlace
  std::string long_;             // the bytes of a longer text; unused otherwise
};

namespace text_detail {

template <typename Word>
void copyTwoWords(char* to, const char* from, std::size_t n) {
  Word first;
  Word last;
  std::memcpy(&first, from, sizeof(Word));
  std::memcpy(&last, from + n - sizeof(Word), sizeof(Word));
  std::memcpy(to, &first, sizeof(Word));
  std::memcpy(to + n - sizeof(Word), &last, sizeof(Word));
}

// Copies n bytes, at most 16, with no call: two overlapping words, or the
// first, middle and last bytes.
inline void copyShort(char* to, const char* from, std::size_t n) {
  if (n >= 8) return copyTwoWords<std::uint64_t>(to, from, n);
  if (n >= 4) return copyTwoWords<std::uint32_t>(to, from, n);
  if (n == 0) return;
  to[0] = from[0];
  to[n / 2] = from[n / 2];
  to[n - 1] = from[n - 1];
}

}  // namespace text_detail

inline void Text::assign(std::string_view bytes) {
  size_ = static_cast<std::uint32_t>(bytes.size());
  if (isLong()) {
    long_.assign(bytes);
  } else {
    text_detail::copyShort(inPlace_, bytes.data(), bytes.size());
  }
}

inline void Text::append(std::string_view more) {
  const std::size_t size = size_ + more.size();
  if (size <= kInPlace) {
    text_detail::copyShort(inPlace_ + size_, more.data(), more.size());
  } else {
    if (!isLong()) long_.assign(inPlace_, size_);
    long_.append(more);
  }
  size_ = static_cast<std::uint32_t>(size);
}

}  // namespace values
