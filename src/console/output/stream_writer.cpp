#include "console/output/stream_writer.h"

#include <algorithm>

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
    const auto special =
        std::find_if(bytes.begin(), bytes.end(), [](char c) { return c >= 9 && c <= 13; });
    const auto plain = static_cast<std::size_t>(special - bytes.begin());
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
