#pragma once
// Copies of a few bytes without a call: most texts and most writes of a
// line are short, and a call to memcpy costs more than the copy itself.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace values {

// Copies n bytes, from sizeof(Word) up to twice that, as two words that
// overlap in the middle.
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

namespace short_copy {

template <typename Word>
std::uint64_t load(const char* at) {
  Word word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// Two words stored as one 16-byte store.
typedef std::uint64_t WordPair __attribute__((vector_size(16)));

}  // namespace short_copy

// Fills the 16 bytes at `to` with the n bytes at `from` (n at most 16) and
// zeros after them, in one 16-byte store. A block that is later copied as a
// whole, by one 16-byte load, must be written so: a load that spans several
// narrower stores just made cannot take their bytes from the store buffer
// and waits until they reach the cache.
//
// The bytes are gathered in two words as copyShort reads them, the
// overlapping reads joined with "or", which leaves a byte read twice as it
// is (little-endian order: byte i of a word is bits 8i to 8i + 7).
inline void storeSixteen(char* to, const char* from, std::size_t n) {
  using short_copy::load;
  if constexpr (std::endian::native != std::endian::little) {
    char block[16] = {};
    std::memcpy(block, from, n);
    std::memcpy(to, block, sizeof block);
    return;
  }
  std::uint64_t low = 0;
  std::uint64_t high = 0;
  if (n >= 8) {
    low = load<std::uint64_t>(from);
    // Bytes 8 to n - 1 are the last word's bytes 16 - n to 7.
    const std::uint64_t last = load<std::uint64_t>(from + n - 8);
    high = n == 8 ? 0 : last >> (8 * (16 - n));
  } else if (n >= 4) {
    low = load<std::uint32_t>(from) | load<std::uint32_t>(from + n - 4) << (8 * (n - 4));
  } else if (n > 0) {
    const auto byte = [from](std::size_t i) {
      return std::uint64_t{static_cast<unsigned char>(from[i])} << (8 * i);
    };
    low = byte(0) | byte(n / 2) | byte(n - 1);
  }
  const short_copy::WordPair both = {low, high};
  std::memcpy(to, &both, sizeof both);
}

}  // namespace values
