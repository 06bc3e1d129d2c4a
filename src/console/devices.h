#pragma once
// What the console needs from the machine. The platform layer implements
// these for Linux; tests put in-memory fakes in their place.

#include <chrono>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "console/keys/key_event.h"
#include "console/output/screen.h"
#include "values/time_of_day.h"

namespace console {

// What standard output asks while a write waits for room (a full pipe nobody
// reads) and keys are typed on the console keyboard meanwhile.
class KeysMeanwhile {
 public:
  virtual ~KeysMeanwhile() = default;
  // Takes the keys typed so far, keeping them for their readers; true when
  // the write is to be given up for them.
  virtual bool takeKeys() = 0;
};

// Standard output as a byte stream. Writes are buffered until flush(); a
// failed write is ignored and output goes on.
//
// An output with a buffer lends write() the room left in it, so that the
// many short writes of a line (a prompt, an echo, a line end) are each a
// copy in place; only the bytes that find no room go to take().
class ByteOutput {
 public:
  virtual ~ByteOutput() = default;
  void write(std::string_view bytes) {
    if (bytes.size() > static_cast<std::size_t>(end_ - next_)) return take(bytes);
    copyInPlace(bytes.data(), bytes.size());
    next_ += bytes.size();
  }
  virtual void flush() = 0;
  // Asks `keys` whenever keys are typed while a write waits for room; when
  // it answers true the write is given up, and the output still waiting and
  // every later byte are dropped. Null: keys are left alone.
  virtual void askWhileWaiting(KeysMeanwhile* keys) { static_cast<void>(keys); }

 protected:
  // The bytes of a write that found no room in place.
  virtual void take(std::string_view bytes) = 0;
  // Lends write() the room from `next` up to `end`; none when both are null.
  void lendRoom(char* next, char* end) {
    next_ = next;
    end_ = end;
  }
  // Where the next byte written in place goes.
  char* nextInPlace() const { return next_; }

 private:
  // Most writes are a few bytes: up to 16 are copied as two overlapping
  // words, without a call.
  void copyInPlace(const char* from, std::size_t n) {
    if (n >= 8 && n <= 16) return copyTwo<std::uint64_t>(from, n);
    if (n >= 4 && n < 8) return copyTwo<std::uint32_t>(from, n);
    if (n > 0 && n < 4) {
      next_[0] = from[0];
      next_[n / 2] = from[n / 2];
      next_[n - 1] = from[n - 1];
      return;
    }
    if (n > 0) std::memcpy(next_, from, n);
  }
  template <typename Word>
  void copyTwo(const char* from, std::size_t n) {
    Word first;
    Word last;
    std::memcpy(&first, from, sizeof(Word));
    std::memcpy(&last, from + n - sizeof(Word), sizeof(Word));
    std::memcpy(next_, &first, sizeof(Word));
    std::memcpy(next_ + n - sizeof(Word), &last, sizeof(Word));
  }

  char* next_ = nullptr;
  char* end_ = nullptr;
};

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
  // Waits for the next key and takes it.
  virtual KeyEvent readKey() = 0;
  // Whether a key is already waiting to be read.
  virtual bool keyWaiting() = 0;
  // Drops every key typed ahead.
  virtual void discardTypeahead() = 0;
  // Returns at the first key that arrives after the call, leaving it and
  // every key before it unread; or once `limit` has passed, when given.
  virtual void waitForNewKey(std::optional<std::chrono::milliseconds> limit) = 0;
  // Takes every key typed so far and not yet read, in order, without
  // waiting: for a keyboard read while the program waits for something else.
  virtual std::vector<KeyEvent> takeTyped() { return {}; }
};

// Brings the terminal in line with the screen model; called at every point
// where the program waits and before it exits.
class Display {
 public:
  virtual ~Display() = default;
  virtual void present() = 0;
  // The console's bell, where output is the terminal itself: it rings
  // inside the next frame, so that it sounds with what the player sees.
  virtual void ring() = 0;
  // Whether the machine presents the frame itself before every wait that
  // blocks, so that line input need not present before it reads.
  virtual bool presentsBeforeWaits() const { return false; }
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
