#include "console/output/stream_writer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace console {

namespace {

constexpr int kLastStreamColumn = 255;

// The stream column after byte b. It stops at the largest column the state
// holds, so that a very long line still counts as past the line's end.
std::uint8_t columnAfter(values::Byte b, int column) {
  if (b == 9 || b == 10 || b == 11 || b == 12 || b == 13) {
    if (b != 9) return 1;
    column = (column - 1) / kTabWidth * kTabWidth + kTabWidth + 1;
  } else {
    ++column;
  }
  return static_cast<std::uint8_t>(std::min(column, kLastStreamColumn));
}

bool isLayoutByte(char c) {
  return c >= 9 && c <= 13;
}

// Whether any of the eight bytes at `eight` is from 9 to 13 (tab, line feed,
// vertical tab, form feed, carriage return). In each byte of the test, bit 7
// is set exactly when the byte is below 128 (~word), at most 13 (141 - low)
// and at least 9 (low + 119), and no lane carries into the next.
bool hasLayoutByte(const char* eight) {
  constexpr std::uint64_t kOnes = ~std::uint64_t{0} / 255;
  constexpr std::uint64_t kLow7 = kOnes * 127;
  constexpr std::uint64_t kHigh = kOnes * 128;
  std::uint64_t word;
  std::memcpy(&word, eight, sizeof word);
  const std::uint64_t low = word & kLow7;
  return ((kOnes * (127 + 14) - low) & ~word & (low + kOnes * (127 - 8)) & kHigh) != 0;
}

// Whether the run has no layout byte. Most runs have none, so they are read
// eight bytes at a time, the last eight overlapping the word before.
bool isPlainRun(std::string_view bytes) {
  const std::size_t n = bytes.size();
  if (n < 8) {
    return std::none_of(bytes.begin(), bytes.end(), isLayoutByte);
  }
  for (std::size_t at = 0; at + 8 < n; at += 8) {
    if (hasLayoutByte(bytes.data() + at)) return false;
  }
  return !hasLayoutByte(bytes.data() + n - 8);
}

}  // namespace

StreamWriter::StreamWriter(ByteOutput& output, ConsoleState& state, ScreenWriter* echoScreen)
    : output_(output), state_(state), echoScreen_(echoScreen) {}

void StreamWriter::put(values::Byte b) {
  if (b == 13 || b == 10) return endLine();
  const char c = static_cast<char>(b);
  output_.write(std::string_view(&c, 1));
  state_.streamColumn = columnAfter(b, state_.streamColumn);
}

// A run of bytes into the stream. A plain run goes out in one write and
// moves streamColumn on by its length; any other, byte by byte.
void StreamWriter::putRun(std::string_view bytes) {
  if (!isPlainRun(bytes)) return putEach(bytes);
  putPlain(bytes);
}

// A run without layout bytes: one write, and streamColumn moves on by its
// length.
void StreamWriter::putPlain(std::string_view bytes) {
  output_.write(bytes);
  const std::size_t column = state_.streamColumn + std::min<std::size_t>(bytes.size(), 255);
  state_.streamColumn = static_cast<std::uint8_t>(std::min<std::size_t>(column, kLastStreamColumn));
}

void StreamWriter::putEach(std::string_view bytes) {
  for (const char c : bytes) put(static_cast<values::Byte>(c));
}

// The keyboard echoed the line on the screen: its line ends there as well.
void StreamWriter::endEchoedLine() {
  if (echoScreen_ != nullptr) echoScreen_->newLine();
}

}  // namespace console
