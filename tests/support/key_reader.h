#pragma once
// A key source read one key at a time, as a test asks for them: the rest of
// each batch the source hands over is kept for the next call.

#include <deque>
#include <vector>

#include "console/devices.h"

namespace support {

class KeyReader {
 public:
  explicit KeyReader(console::KeySource& source) : source_(source) {}

  // The next key, read from the source when none is kept.
  console::KeyEvent next() {
    while (kept_.empty()) {
      std::vector<console::KeyEvent> batch;
      source_.readKeys(batch);
      kept_.insert(kept_.end(), batch.begin(), batch.end());
    }
    const console::KeyEvent key = kept_.front();
    kept_.pop_front();
    return key;
  }

 private:
  console::KeySource& source_;
  std::deque<console::KeyEvent> kept_;
};

}  // namespace support
