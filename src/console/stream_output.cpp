// Console output when standard output is redirected: the bytes go to the
// stream (a line end as 13, 10) and streamColumn follows them; and the
// printer copy of screen output.

#include <algorithm>

#include "console/console.h"
#include "console/way_out.h"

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

void Console::putChar(values::Byte b) {
  if (state_.outputIsStream) return putStreamByte(b);
  if (state_.printerEcho) copyToPrinter(b);
  putCharOnScreen(b);
}

void Console::putStreamByte(values::Byte b) {
  if (b == 13 || b == 10) {
    devices_.output->write("\r\n");
  } else {
    const char c = static_cast<char>(b);
    devices_.output->write(std::string_view(&c, 1));
  }
  state_.streamColumn = columnAfter(b, state_.streamColumn);
}

// A run of bytes into the stream: the bytes that leave streamColumn simply
// counting up go out in one write, the others one at a time.
void Console::putStreamBytes(std::string_view bytes) {
  while (!bytes.empty()) {
    const auto special =
        std::find_if(bytes.begin(), bytes.end(), [](char c) { return c >= 9 && c <= 13; });
    const auto plain = static_cast<std::size_t>(special - bytes.begin());
    if (plain > 0) {
      devices_.output->write(bytes.substr(0, plain));
      const int column = state_.streamColumn + static_cast<int>(std::min<std::size_t>(plain, 255));
      state_.streamColumn = static_cast<std::uint8_t>(std::min(column, kLastStreamColumn));
      bytes.remove_prefix(plain);
    }
    if (bytes.empty()) break;
    putStreamByte(static_cast<values::Byte>(bytes.front()));
    bytes.remove_prefix(1);
  }
}

// The printer copy, with a line feed after each carriage return. The output
// services carry no call site of the game, so a failed write is reported at
// an empty one.
void Console::copyToPrinter(values::Byte b) {
  const char c = static_cast<char>(b);
  const std::string_view bytes = b == 13 ? std::string_view("\r\n") : std::string_view(&c, 1);
  if (devices_.printer == nullptr || !devices_.printer->write(bytes)) {
    raiseFatalError(values::ErrorNumber::deviceIoError, CallSite{});
  }
}

}  // namespace console
