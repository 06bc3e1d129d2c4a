#include "console/output/stream_writer.h"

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

void StreamWriter::put(values::Byte b) {
  if (b == 13 || b == 10) return endLine();
  const char c = static_cast<char>(b);
  output_.write(std::string_view(&c, 1));
  state_.streamColumn = columnAfter(b, state_.streamColumn);
}

void StreamWriter::putEach(std::string_view bytes) {
  for (const char c : bytes) put(static_cast<values::Byte>(c));
}

}  // namespace console
