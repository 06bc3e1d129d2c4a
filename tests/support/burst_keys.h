#pragma once
// The keyboard as bursts of keys: each burst arrives whole when the program
// reads a key with none waiting (one key: typing; many: a paste). When the
// bursts run out the program is waiting for a key, and reading throws
// BurstKeys::Exhausted, so a run that reads more keys than it scripted ends
// instead of hanging. Header-only, for the fuzz targets too.

#include <chrono>
#include <deque>
#include <optional>
#include <stdexcept>
#include <vector>

#include "console/devices.h"

namespace support {

struct BurstKeys : console::KeySource {
  struct Exhausted : std::logic_error {
    Exhausted() : std::logic_error("no more keys") {}
  };
  std::deque<std::vector<console::KeyEvent>> bursts;
  std::deque<console::KeyEvent> waiting;

  // One key a batch, so that a check in readKey() runs at every key.
  void readKeys(std::vector<console::KeyEvent>& keys) override { keys.push_back(readKey()); }
  virtual console::KeyEvent readKey() {
    while (waiting.empty()) {
      if (bursts.empty()) throw Exhausted();
      waiting.assign(bursts.front().begin(), bursts.front().end());
      bursts.pop_front();
    }
    const console::KeyEvent key = waiting.front();
    waiting.pop_front();
    return key;
  }
  bool keyWaiting() override { return !waiting.empty(); }
  void discardTypeahead() override { waiting.clear(); }
  void waitForNewKey(std::optional<std::chrono::milliseconds>) override {}
};

}  // namespace support
