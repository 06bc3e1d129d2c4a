#pragma once
// Line input from the console keyboard: the keys come through the key
// watcher, and the watcher's requests (a pause, the printer copy switched)
// are carried out before the editor waits for a key. Standard output is
// flushed before every key, so that whoever reads it sees each echo's line.

#include <optional>
#include <string_view>

#include "console/devices.h"
#include "console/keys/key_watcher.h"
#include "console/line_input/line_display.h"

namespace console {

class KeyboardInput {
 public:
  // The editor draws its line on the screen.
  using Display = LineDisplay;

  // `keys` is null where there is no keyboard: then nothing can be typed.
  KeyboardInput(WatchedKeys* keys, ByteOutput* output) : keys_(keys), output_(output) {}

  // Whether a key is typed ahead; asked of the keyboard once between two
  // reads, so that a key costs one look at the terminal's queue.
  bool keyWaiting() {
    if (!waitingKnown_) waiting_ = keys_ != nullptr && keys_->keyWaiting();
    waitingKnown_ = true;
    return waiting_;
  }
  // A read waits when no key is typed ahead.
  bool readMayWait(bool groupEmpty) {
    static_cast<void>(groupEmpty);
    return !keyWaiting();
  }
  // Before a read that waits: the requests of the keys seen so far.
  void beforeWait() {
    if (keys_ != nullptr) keys_->pollKeyRequests();
  }
  // The editor waits for a key only when none is typed ahead.
  bool readMayBlock() const { return true; }
  // Flushes standard output, then takes the next key, waiting for it;
  // nothing without a keyboard.
  std::optional<KeyEvent> readKey();

  // The keyboard gives keys one at a time: no bytes are ever waiting.
  std::string_view charactersWaiting(std::size_t room) {
    static_cast<void>(room);
    return {};
  }
  void skip(std::size_t count) { static_cast<void>(count); }
  std::optional<std::string_view> shortLineWaiting() { return std::nullopt; }
  KeyEvent takeWaitingLine(std::size_t count);

 private:
  WatchedKeys* keys_;
  ByteOutput* output_;
  bool waitingKnown_ = false;  // keyWaiting() has asked since the last read
  bool waiting_ = false;
};

}  // namespace console
