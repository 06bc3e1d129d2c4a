#include "console/output/function_key_line.h"

#include <algorithm>
#include <string>

namespace console {

namespace {

constexpr int kFieldWidth = 8;

// The field of key n (from 1): its number, its text cut or padded to the
// rest of the field, and a closing blank.
std::string field(int n) {
  std::string bytes = std::to_string(n);
  const std::size_t textWidth = kFieldWidth - 1 - bytes.size();
  const std::string_view text = kFunctionKeyTexts[static_cast<std::size_t>(n - 1)];
  bytes.append(text.substr(0, textWidth));
  bytes.resize(kFieldWidth, ' ');
  return bytes;
}

}  // namespace

void FunctionKeyLine::toggle(Screen& screen, const ConsoleState& state) {
  shown_ = !shown_;
  draw(screen, state);
}

void FunctionKeyLine::draw(Screen& screen, const ConsoleState& state) const {
  const int row = state.screenRows;
  screen.blank(row, 1, row, state.screenWidth, state.textAttribute);
  if (!shown_) return;
  const int fields = std::min<int>(state.screenWidth / kFieldWidth, kFunctionKeyTexts.size());
  for (int n = 1; n <= fields; ++n) {
    screen.writeRun(row, (n - 1) * kFieldWidth + 1, field(n), state.textAttribute);
  }
}

void FunctionKeyLine::hide(Screen& screen, const ConsoleState& state) {
  if (!shown_) return;
  shown_ = false;
  draw(screen, state);
}

}  // namespace console
