#include "console/line_input/keyboard_input.h"

namespace console {

std::optional<KeyEvent> KeyboardInput::readKey() {
  if (keys_ == nullptr) return std::nullopt;
  waitingKnown_ = false;
  if (output_ != nullptr) output_->flush();
  return keys_->readKey();
}

// Never called: shortLineWaiting() gives no line.
KeyEvent KeyboardInput::takeWaitingLine(std::size_t count) {
  static_cast<void>(count);
  return characterKey(13);
}

}  // namespace console
