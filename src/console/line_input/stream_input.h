#pragma once
// Line input from redirected standard input: its bytes through the line-end
// filter, each byte read as the key with that code. The characters already
// read from the system are handed on as a run in place, so that a short
// line is one step. The stream flushes standard output itself, before each
// read of the system that may wait.

#include <optional>
#include <string>
#include <string_view>

#include "console/devices.h"
#include "console/line_input/input_piece.h"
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

  // The next piece: 16 characters, or fewer before a byte that types no
  // character (a line end is Enter), which comes as its key, or before the
  // end of the input. The stream cannot tell whether a read would wait, so
  // a group always runs to 16. Unless `mayWait`, it first says when the
  // bytes read from the system are used up, since the next read may wait.
  InputPiece next(bool mayWait);

 private:
  // An input without bytes, at its end from the start.
  static ByteInput& endedInput();
  InputPiece readOn(std::string_view taken);

  LineEndFilter filter_;
  std::string run_;  // the run, where it spans reads of the system
};

// Redirected input while output is redirected too: the same stream, and the
// editor draws nothing.
class SilentStreamInput : public StreamInput {
 public:
  using Display = SilentDisplay;
  using StreamInput::StreamInput;
};

}  // namespace console
