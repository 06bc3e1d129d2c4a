// The short copies gather and place each of up to 16 bytes by its length:
// every length is a case of its own, since each picks its words and shifts.

#include "values/short_copy.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace values {
namespace {

constexpr char kUntouched = '\x5a';

// Distinct bytes with no zero among them, so that a byte from the wrong
// place or a zero where a byte belongs shows.
std::string sourceOf(std::size_t n) {
  std::string bytes;
  for (std::size_t i = 0; i < n; ++i) bytes.push_back(static_cast<char>(0x81 + i * 7));
  return bytes;
}

TEST(ShortCopy, EachLengthUpTo16CopiesItsBytesAndNoMore) {
  for (std::size_t n = 0; n <= 16; ++n) {
    SCOPED_TRACE(n);
    const std::string from = sourceOf(n) + "tail";  // bytes after n must not be taken
    std::string to(24, kUntouched);
    copyShort(to.data() + 4, from.data(), n);
    EXPECT_EQ(to, std::string(4, kUntouched) + sourceOf(n) + std::string(20 - n, kUntouched));
  }
}

TEST(ShortCopy, StoreSixteenFillsTheBlockWithTheBytesThenZeros) {
  for (std::size_t n = 0; n <= 16; ++n) {
    SCOPED_TRACE(n);
    const std::string from = sourceOf(n) + "tail";
    std::string to(24, kUntouched);
    storeSixteen(to.data() + 4, from.data(), n);
    EXPECT_EQ(to, std::string(4, kUntouched) + sourceOf(n) + std::string(16 - n, '\0') +
                      std::string(4, kUntouched));
  }
}

}  // namespace
}  // namespace values
