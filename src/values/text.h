#pragma once
// Text: a byte string in code page 866 of 0 to 32,767 bytes, with no
// terminator; every byte value may occur. Positions in the public text
// operations count from 1. Texts are values: copying a text copies its bytes.
//
// Nearly every text of a game is a few bytes (a guess, a prompt, a number),
// so a text of up to 16 bytes is held in place, and copying or moving it
// copies two words with no call; a longer one is held in a block of its own.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "values/short_copy.h"

namespace values {

using Byte = unsigned char;

inline constexpr int kMaxTextLength = 32767;

class Text {
 public:
  Text() = default;
  explicit Text(std::string_view bytes) : size_(static_cast<std::uint32_t>(bytes.size())) {
    fill(bytes);
  }
  explicit Text(const std::string& bytes) : Text(std::string_view(bytes)) {}
  explicit Text(const char* bytes) : Text(std::string_view(bytes)) {}
  Text(const Text& other) : size_(other.size_) {
    if (other.isLong()) {
      copyLong(other.bytes());
    } else {
      std::memcpy(inPlace_, other.inPlace_, kInPlace);
    }
  }
  Text(Text&& other) noexcept : size_(other.size_) { take(other); }
  Text& operator=(const Text& other) {
    if (this != &other) *this = Text(other);
    return *this;
  }
  Text& operator=(Text&& other) noexcept {
    if (this == &other) return *this;
    if (isLong()) freeLong();
    size_ = other.size_;
    take(other);
    return *this;
  }
  ~Text() {
    if (isLong()) freeLong();
  }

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

  // A text is long exactly while its size is above kInPlace; then its bytes
  // are in a block of its own, of long_.capacity bytes.
  struct Long {
    char* bytes;
    std::uint32_t capacity;
  };

  bool isLong() const { return size_ > kInPlace; }
  const char* data() const { return isLong() ? long_.bytes : inPlace_; }
  // Holds `bytes`, whose size is already this text's.
  void fill(std::string_view bytes);
  // The bytes of `other`, whose size is already this text's; a long one is
  // left empty.
  void take(Text& other) {
    std::memcpy(inPlace_, other.inPlace_, kInPlace);
    if (isLong()) other.size_ = 0;
  }
  // Takes a block of `capacity` bytes holding `bytes`; size_ is left alone.
  void copyLong(std::string_view bytes, std::size_t capacity = 0) {
    if (capacity < bytes.size()) capacity = bytes.size();
    char* block = new char[capacity];
    std::memcpy(block, bytes.data(), bytes.size());
    long_ = Long{block, static_cast<std::uint32_t>(capacity)};
  }
  void freeLong() { delete[] long_.bytes; }

  std::uint32_t size_ = 0;
  union {
    char inPlace_[kInPlace] = {};  // the bytes of a text of up to kInPlace
    Long long_;                    // those of a longer one
  };
};

inline void Text::fill(std::string_view bytes) {
  if (isLong()) return copyLong(bytes);
  // Texts are copied and moved as their whole 16 bytes, so they are written
  // whole.
  storeSixteen(inPlace_, bytes.data(), bytes.size());
}

// A long text grows its block by half again at least, so that a text built
// by many appends copies each byte a few times only.
inline void Text::append(std::string_view more) {
  const std::size_t size = size_ + more.size();
  if (size <= kInPlace) {
    copyShort(inPlace_ + size_, more.data(), more.size());
  } else if (!isLong() || size > long_.capacity) {
    const Long old = long_;
    const bool wasLong = isLong();
    copyLong(bytes(), std::max(size, std::size_t{size_} + size_ / 2));
    if (wasLong) delete[] old.bytes;
    std::memcpy(long_.bytes + size_, more.data(), more.size());
  } else {
    std::memcpy(long_.bytes + size_, more.data(), more.size());
  }
  size_ = static_cast<std::uint32_t>(size);
}

}  // namespace values
