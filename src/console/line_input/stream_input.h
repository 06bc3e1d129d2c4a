#pragma once
// Line input from redirected standard input: its bytes through the line-end
// filter, each byte read as the key with that code. The bytes already read
// from the system are offered as runs (the bytes waiting, a whole line
// waiting), so that the editor takes a line in a few steps. The stream
// flushes standard output itself, before each read of the system that may
// wait.

#include <optional>
#include <string_view>

#include "console/devices.h"
#include "console/line_input/line_display.h"
#include "console/line_input/line_end_filter.h"
#include "console/line_input/silent_display.h"

namespace console {

class StreamInput {
 public:
  // The editor draws its line on the screen, where output goes.
  using Display = LineDisplay;

  // `source` is null where redirected input has no device: it has ended.
  explicit StreamInput(ByteInput* source) : filter_(source != nullptr ? *source : endedInput()) {}

  // The stream cannot tell whether a read would wait: its bytes count as
  // waiting, so that they are taken in groups, and each group is taken as
  // one read that may wait.
  bool keyWaiting() { return true; }
  bool readMayWait(bool groupEmpty) { return groupEmpty; }
  void beforeWait() {}
  // Only a read of the system may wait: none is due while bytes read from
  // it are waiting.
  bool readMayBlock() { return filter_.sourceDry(); }
  // The next byte as its key; nothing at the end of the input or on a read
  // error.
  std::optional<KeyEvent> readKey() {
    const std::optional<Byte> b = filter_.readByte();
    if (!b) return std::nullopt;
    return characterKey(*b);
  }

  // The bytes already read and waiting, up to the next line end or `room`,
  // as far as each types its character; skip() takes them.
  std::string_view charactersWaiting(std::size_t room);
  void skip(std::size_t count) { filter_.skip(count); }
  // A line already read up to a line end that is read too, when it is not
  // empty, shorter than `kMaxGroupLength` and each byte types its character.
  // Its bytes are looked at once: no byte that types a character is a line
  // end, so the first that does not is the line's end or spoils it.
  std::optional<std::string_view> shortLineWaiting();
  // Takes the line shortLineWaiting() gave, of `count` bytes, and gives its
  // line end as the key readKey() would give for it.
  KeyEvent takeWaitingLine(std::size_t count) {
    filter_.takeWaitingLine(count);
    return characterKey(kLineEnd);
  }

 private:
  static constexpr Byte kLineEnd = 13;
  // An input without bytes, at its end from the start.
  static ByteInput& endedInput();

  LineEndFilter filter_;
};

// Redirected input while output is redirected too: the same stream, and the
// editor draws nothing.
class SilentStreamInput : public StreamInput {
 public:
  using Display = SilentDisplay;
  using StreamInput::StreamInput;
};

}  // namespace console
