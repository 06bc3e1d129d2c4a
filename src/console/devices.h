#pragma once
// What the console needs from the machine. The platform layer implements
// these for Linux; tests put in-memory fakes in their place. Standard output
// is console/output/byte_output.h.

#include <chrono>
#include <optional>
#include <string_view>
#include <vector>

#include "console/keys/key_event.h"
#include "console/output/byte_output.h"
#include "console/output/screen.h"
#include "values/time_of_day.h"

namespace console {

// Standard input read as raw bytes, when it is redirected.
class ByteInput {
 public:
  virtual ~ByteInput() = default;
  // The next byte; nothing at the end of the input or on a read error.
  virtual std::optional<Byte> readByte() = 0;
  // The bytes already read from the system and not yet handed out, without
  // reading more; a source that keeps none gives nothing, and its bytes come
  // through readByte() alone. skip() hands out `count` of them.
  virtual std::string_view bytesWaiting() { return {}; }
  virtual void skip(std::size_t count) { static_cast<void>(count); }
};

// The console keyboard, its bytes already decoded into keys.
class KeySource {
 public:
  virtual ~KeySource() = default;
  // Waits for keys and appends them to `keys`, the queue of the one who
  // reads them, in the order they came: every key it has decoded by then.
  // None when what it read made no key and nothing more is queued (a reply
  // of the terminal, the start of a sequence), or when signals came first
  // where it leaves them to its owner: the reader asks again.
  virtual void readKeys(std::vector<KeyEvent>& keys) = 0;
  // Whether a key is already waiting to be read.
  virtual bool keyWaiting() = 0;
  // Drops every key typed ahead.
  virtual void discardTypeahead() = 0;
  // Returns at the first key that arrives after the call, leaving it and
  // every key before it unread; or once `limit` has passed, when given.
  virtual void waitForNewKey(std::optional<std::chrono::milliseconds> limit) = 0;
};

// Brings the terminal in line with the screen model; called before every
// wait while the screen is up and before the program exits.
class Display {
 public:
  virtual ~Display() = default;
  virtual void present() = 0;
  // The console's bell, where output is the terminal itself: it rings
  // inside the next frame, so that it sounds with what the player sees.
  virtual void ring() = 0;
};

// The standard printer, for the printer copy of console output.
class Printer {
 public:
  virtual ~Printer() = default;
  // False when the device cannot be opened or written.
  virtual bool write(std::string_view bytes) = 0;
  // The printer copy has been switched off: what was written since it was
  // switched on is complete (a print job, where the printer makes jobs).
  virtual void endJob() {}
};

// The local clock.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual values::TimeOfDay timeOfDay() = 0;
  // Lets `length` pass; a clock that does not run (a test's) returns at once.
  virtual void pause(std::chrono::milliseconds length) { static_cast<void>(length); }
};

// The machine as the console finds it at start. `input`, `keys` and
// `display` are missing where the machine has none (no terminal, or standard
// input not redirected).
struct Devices {
  Screen* screen = nullptr;
  ByteOutput* output = nullptr;
  ByteInput* input = nullptr;  // standard input, when it is not the console
  KeySource* keys = nullptr;   // the console keyboard, when there is a terminal
  Display* display = nullptr;  // the terminal's renderer, when there is a terminal
  Printer* printer = nullptr;
  Clock* clock = nullptr;
  bool outputIsStream = true;
  bool inputIsStream = true;
};

}  // namespace console
