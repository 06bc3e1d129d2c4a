// Random terminal bytes at random times into the key decoder: no crash and
// no undefined behaviour (the sanitizers watch), every key well formed, never
// more keys than bytes, held bytes always due within the Esc timeout of the
// newest one, and nothing left held once the deadline is reached. The
// terminal's replies count like keys: one at most for each byte.
//
// Input: the first byte picks the codeset (UTF-8 or KOI8-R) and whether a few
// terminfo-style sequences are added; then pairs of (timing, byte). The low
// six bits of the timing byte step the clock by 0 to 63 ms; its top bit lets
// the held bytes expire at their deadline first, as the terminal layer does
// when poll() times out.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/keys/key_decoder.h"
#include "platform/streams/codeset.h"

namespace {

using console::Key;
using console::KeyEvent;
using platform::KeyDecoder;

void require(bool holds, const char* what, const std::uint8_t* data, std::size_t size) {
  if (holds) return;
  std::fprintf(stderr, "%s for the input", what);
  for (std::size_t i = 0; i < size; ++i) std::fprintf(stderr, " %02X", data[i]);
  std::fprintf(stderr, "\n");
  std::abort();
}

// Every key in range; a character carries no modifier flags, a named key no
// code. (Under the keyboard protocol releases and the watcher's keys, such as
// the modifier keys alone, do arrive from a terminal.)
bool wellFormed(const KeyEvent& k) {
  if (k.key > Key::unknown) return false;
  if (k.key == Key::character) return !k.ctrl && !k.alt;
  return k.code == 0;
}

KeyEvent ctrl(Key key) {
  KeyEvent k{key, 0};
  k.ctrl = true;
  return k;
}

void addSequences(KeyDecoder& decoder) {
  decoder.addSequence(
      "\x1b"
      "A",
      KeyEvent{Key::up, 0});  // vt52
  decoder.addSequence("\x1b[1;5D", ctrl(Key::ctrlLeft));
  decoder.addSequence("\x1b[25;3~", KeyEvent{Key::f1, 0});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const platform::Codeset codeset =
      (data[0] & 1) != 0 ? platform::Codeset::fromName("KOI8-R") : platform::Codeset::utf8();
  KeyDecoder decoder(codeset);
  if ((data[0] & 2) != 0) addSequences(decoder);

  auto now = KeyDecoder::Clock::time_point{} + std::chrono::hours(1);
  std::vector<KeyEvent> keys;
  std::size_t fed = 0;
  std::size_t replies = 0;
  for (std::size_t i = 1; i + 1 < size; i += 2) {
    const std::uint8_t timing = data[i];
    if ((timing & 0x80) != 0 && decoder.pending()) {
      now = decoder.deadline();
      decoder.expire(now, keys);
      require(!decoder.pending(), "bytes held past their deadline", data, size);
    }
    now += std::chrono::milliseconds(timing & 0x3F);
    decoder.feed(data[i + 1], now, keys);
    ++fed;
    replies += decoder.takeReplies().size();
    require(keys.size() + replies <= fed, "more keys and replies than bytes", data, size);
    require(!decoder.pending() || decoder.deadline() == now + KeyDecoder::kEscapeTimeout,
            "a deadline other than the timeout after the newest byte", data, size);
    require(keys.size() <= fed, "more keys than bytes", data, size);
  }
  decoder.expire(decoder.deadline(), keys);
  require(!decoder.pending(), "bytes held past their deadline", data, size);
  require(keys.size() <= fed, "more keys than bytes", data, size);
  for (const KeyEvent& k : keys) require(wellFormed(k), "a malformed key", data, size);
  return 0;
}
