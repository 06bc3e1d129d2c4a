#include "console/line_input/line_input.h"

namespace console {

LineInput::LineInput(const Devices& devices, std::function<void()> pollKeyRequests)
    : output_(devices.output),
      keys_(devices.keys),
      fromStream_(devices.inputIsStream),
      pollKeyRequests_(std::move(pollKeyRequests)) {
  if (fromStream_ && devices.input != nullptr) stream_.emplace(*devices.input);
}

bool LineInput::keyWaiting() {
  if (fromStream_) return true;
  return keys_ != nullptr && keys_->keyWaiting();
}

std::optional<KeyEvent> LineInput::readKey() {
  // Redirected input flushes standard output itself, before each read of the
  // system that may wait; the keyboard flushes here, before every key.
  if (fromStream_) {
    const std::optional<Byte> b = stream_ ? stream_->readByte() : std::nullopt;
    if (!b) return std::nullopt;
    return characterKey(*b);
  }
  // Without a keyboard nothing can be typed: the input has ended.
  if (keys_ == nullptr) return std::nullopt;
  if (output_ != nullptr) output_->flush();
  return keys_->readKey();
}

void LineInput::pollKeyRequests() {
  if (pollKeyRequests_) pollKeyRequests_();
}

}  // namespace console
