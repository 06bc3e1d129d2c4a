#pragma once
// Copies of a few bytes without a call: most texts and most writes of a
// line are short, and a call to memcpy costs more than the copy itself.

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

}  // namespace values
