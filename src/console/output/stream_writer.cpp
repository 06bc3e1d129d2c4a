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

// The index of the first byte from 9 to 13 (tab, line feed, vertical tab,
// form feed, carriage return), or the size when there is none. Most runs
// have none, so they are read eight bytes at a time: in each byte of the
// test below, bit 7 is set exactly when the byte is below 128 (~word), at
// most 13 (141 - low) and at least 9 (low + 119), and no lane carries into
// the next.
bool hasLayoutByte(const char* eight) {
  constexpr std::uint64_t kOnes = ~std::uint64_t{0} / 255;
  constexpr std::uint64_t kLow7 = kOnes * 127;
  constexpr std::uint64_t kHigh = kOnes * 128;
  std::uint64_t word;
  std::memcpy(&word, eight, sizeof word);
  const std::uint64_t low = word & kLow7;
  return ((kOnes * (127 + 14) - low) & ~word & (low + kOnes * (127 - 8)) & kHigh) != 0;
}

// The last eight bytes are read as one word too, overlapping the one before.
std::size_t firstLayoutByte(std::string_view bytes) {
  std::size_t at = 0;
  if (bytes.size() >= 8) {
    while (at + 8 <= bytes.size() && !hasLayoutByte(bytes.data() + at)) at += 8;
    if (at + 8 > bytes.size()) {
      if (!hasLayoutByte(bytes.data() + bytes.size() - 8)) return bytes.size();
      at = bytes.size() - 8;
    }
  }
  while (at < bytes.size() && !isLayoutByte(bytes[at])) ++at;
  return at;
}

}  // namespace

StreamWriter::StreamWriter(ByteOutput& output, ConsoleState& state, ScreenWriter* echoScreen)
    : output_(output), state_(state), echoScreen_(echoScreen) {}

void StreamWriter::put(values::Byte b) {
  if (b == 13 || b == 10) {
    output_.write("\r\n");
  } else {
    const char c = static_cast<char>(b);
    output_.write(std::string_view(&c, 1));
  }
  state_.streamColumn = columnAfter(b, state_.streamColumn);
}

// A run of bytes into the stream: the bytes that leave streamColumn simply
// counting up go out in one write, the others one at a time.
void StreamWriter::putRun(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t plain = firstLayoutByte(bytes);
    if (plain > 0) {
      output_.write(bytes.substr(0, plain));
      const int column = state_.streamColumn + static_cast<int>(std::min<std::size_t>(plain, 255));
      state_.streamColumn = static_cast<std::uint8_t>(std::min(column, kLastStreamColumn));
      bytes.remove_prefix(plain);
    }
    if (bytes.empty()) break;
    put(static_cast<values::Byte>(bytes.front()));
    bytes.remove_prefix(1);
  }
}

// The keyboard echoed the line on the screen: its line ends there as well.
void StreamWriter::endEchoedLine() {
  if (echoScreen_ != nullptr) echoScreen_->newLine();
}

}  // namespace console
