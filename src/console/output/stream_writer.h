#pragma once
// Console output when standard output is redirected: the bytes go to the
// stream (a line end as 13, 10) and streamColumn follows them.
//
// The console calls it for every item of a redirected game, so the common
// case, a run with no layout byte, is written here in the header, where the
// console's code takes it in place.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "console/console_state.h"
#include "console/devices.h"
#include "console/output/screen_writer.h"

namespace console {

class StreamWriter final {
 public:
  // The stream takes no printer copy: the printer copies console output.
  static constexpr bool kTakesPrinterCopy = false;

  // `echoScreen` is the screen that shows the keyboard's echo, or null when
  // input is redirected too and nothing is echoed.
  StreamWriter(ByteOutput& output, ConsoleState& state, ScreenWriter* echoScreen)
      : output_(output), state_(state), echoScreen_(echoScreen) {}

  // Console output of one byte.
  void put(values::Byte b);
  // A run of bytes. A plain run goes out in one write and moves streamColumn
  // on by its length; any other, byte by byte.
  void putRun(std::string_view bytes) {
    if (!isPlainRun(bytes)) return putEach(bytes);
    putPlain(bytes);
  }
  void endLine() {
    output_.write("\r\n");
    state_.streamColumn = 1;
  }
  int column() const { return state_.streamColumn; }
  // The bytes go unchanged; the stream column is left alone.
  void writeSystemText(std::string_view bytes) { output_.write(bytes); }
  // The editor's line holds no tab, line feed, vertical tab, form feed or
  // carriage return (none of them types a character), so it goes out
  // unscanned.
  void repeatEchoedLine(std::string_view line) { putPlain(line); }
  // The keyboard echoed the line on the screen: its line ends there as well.
  void endEchoedLine() {
    if (echoScreen_ != nullptr) echoScreen_->newLine();
  }

 private:
  static constexpr int kLastStreamColumn = 255;

  [[gnu::noinline]] void putEach(std::string_view bytes);
  // A run without layout bytes: one write, and streamColumn moves on by its
  // length, up to the largest column the state holds.
  void putPlain(std::string_view bytes) {
    output_.write(bytes);
    const std::size_t column = state_.streamColumn + bytes.size();
    state_.streamColumn =
        static_cast<std::uint8_t>(std::min<std::size_t>(column, kLastStreamColumn));
  }
  static bool isPlainRun(std::string_view bytes);

  ByteOutput& output_;
  ConsoleState& state_;
  ScreenWriter* echoScreen_;
};

namespace stream_bytes {

// Whether any of the eight bytes of `word` is from 9 to 13 (tab, line feed,
// vertical tab, form feed, carriage return). In each byte of the test, bit 7
// is set exactly when the byte is below 128 (~word), at most 13 (141 - low)
// and at least 9 (low + 119), and no lane carries into the next.
inline bool hasLayoutByte(std::uint64_t word) {
  constexpr std::uint64_t kOnes = ~std::uint64_t{0} / 255;
  constexpr std::uint64_t kLow7 = kOnes * 127;
  constexpr std::uint64_t kHigh = kOnes * 128;
  const std::uint64_t low = word & kLow7;
  return ((kOnes * (127 + 14) - low) & ~word & (low + kOnes * (127 - 8)) & kHigh) != 0;
}

// The eight bytes at `at` as one word.
inline std::uint64_t eightAt(const char* at) {
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

inline bool isLayoutByte(char c) {
  return c >= 9 && c <= 13;
}

}  // namespace stream_bytes

// Whether the run has no layout byte. Most runs have none, so they are read
// eight bytes at a time, the last eight overlapping the word before.
inline bool StreamWriter::isPlainRun(std::string_view bytes) {
  using namespace stream_bytes;
  const std::size_t n = bytes.size();
  if (n < 8) return std::none_of(bytes.begin(), bytes.end(), isLayoutByte);
  for (std::size_t at = 0; at + 8 < n; at += 8) {
    if (hasLayoutByte(eightAt(bytes.data() + at))) return false;
  }
  return !hasLayoutByte(eightAt(bytes.data() + n - 8));
}

}  // namespace console
