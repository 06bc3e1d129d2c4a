#pragma once
// Line input from the console keyboard: the keys come through the key
// watcher, and the watcher's requests (a pause, the printer copy switched)
// are carried out before the editor waits for a key. Standard output is
// flushed before every read, so that whoever reads it sees each echo's line.

#include <optional>
#include <string>
#include <string_view>

#include "console/devices.h"
#include "console/keys/key_watcher.h"
#include "console/line_input/input_piece.h"
#include "console/line_input/line_display.h"

namespace console {

class KeyboardInput {
 public:
  // The editor draws its line on the screen.
  using Display = LineDisplay;

  // `keys` is null where there is no keyboard: then nothing can be typed.
  KeyboardInput(WatchedKeys* keys, ByteOutput* output) : keys_(keys), output_(output) {}

  // The next piece: the characters typed ahead, up to 16 and as long as
  // further keys are waiting, then a key that types no character. Before a
  // read that waits (no key typed ahead) it carries out the requests of the
  // keys seen so far and says so first, unless `mayWait`; the read flushes
  // standard output. Without a keyboard the input has ended.
  InputPiece next(bool mayWait);
  // Characters read but not yet handed on (for tests that look between).
  bool midRun() const { return !run_.empty(); }

 private:
  // Whether a key is typed ahead; asked of the keyboard once between two
  // reads, so that a key costs one look at the terminal's queue.
  bool keyWaiting();
  std::optional<KeyEvent> readKey();

  WatchedKeys* keys_;
  ByteOutput* output_;
  std::string run_;
  bool waitingKnown_ = false;  // keyWaiting() has asked since the last read
  bool waiting_ = false;
};

}  // namespace console
