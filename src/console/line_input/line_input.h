#pragma once
// Where the line editor takes its keys from: the console keyboard, or, when
// standard input is redirected, its bytes through the line-end filter, each
// byte read as the key with that code.

#include <functional>
#include <optional>

#include "console/devices.h"
#include "console/keys/key_event.h"
#include "console/line_input/line_end_filter.h"

namespace console {

class LineInput {
 public:
  // Redirected input when `devices.inputIsStream` is set, else the keyboard.
  // `pollKeyRequests` carries out the key watcher's requests (a pause, the
  // printer copy switched) and may be empty.
  explicit LineInput(const Devices& devices, std::function<void()> pollKeyRequests = {});

  bool fromStream() const { return fromStream_; }
  // Whether the next key is already there. The stream has no such test: its
  // bytes count as waiting, so they are taken in groups.
  bool keyWaiting();
  // Flushes standard output, then takes the next key, waiting for it; nothing
  // at the end of redirected input or on a read error.
  std::optional<KeyEvent> readKey();
  // Redirected bytes already read and waiting, up to the next line end,
  // which can be taken as a run with skip(); nothing from the keyboard.
  std::string_view bytesWaiting() { return stream_ ? stream_->bytesWaiting() : std::string_view(); }
  void skip(std::size_t count) { stream_->skip(count); }
  // Redirected bytes already read up to a line end that is read too.
  std::optional<std::string_view> lineWaiting() {
    return stream_ ? stream_->lineWaiting() : std::nullopt;
  }
  // Takes the line lineWaiting() gave, of `count` bytes, and gives its line
  // end as the key readKey() would give for it.
  KeyEvent takeWaitingLine(std::size_t count) {
    stream_->takeWaitingLine(count);
    return characterKey(kLineEnd);
  }
  // Called each time the editor finds no key waiting.
  void pollKeyRequests();

 private:
  static constexpr Byte kLineEnd = 13;

  ByteOutput* output_;
  KeySource* keys_;
  bool fromStream_;
  std::optional<LineEndFilter> stream_;  // missing when redirected input has no device
  std::function<void()> pollKeyRequests_;
};

}  // namespace console
