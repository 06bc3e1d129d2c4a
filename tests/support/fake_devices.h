#pragma once
// An in-memory machine for tests: a screen model, byte buffers for the two
// streams and the printer, a scripted keyboard, a frozen clock and a display
// that counts its frames. FakeMachine bundles them and hands out the Devices
// the console is built on.

#include <cstddef>
#include <deque>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/devices.h"
#include "console/output/screen.h"

namespace support {

// Standard output: every written byte, and how often it was flushed.
struct FakeOutput : console::ByteOutput {
  std::string bytes;
  int flushes = 0;
  void take(std::string_view more) override { bytes.append(more); }
  void flush() override { ++flushes; }
};

// Standard output with a buffer of `room` bytes, lent to write() as a
// buffered output lends what is left of its own: short writes are copied in
// place, and what was copied moves into `bytes` at each take() and flush(),
// so `bytes` is whole after a flush.
struct BufferedFakeOutput : FakeOutput {
  explicit BufferedFakeOutput(std::size_t room) : room_(room) { lendWholeRoom(); }
  BufferedFakeOutput(const BufferedFakeOutput&) = delete;
  BufferedFakeOutput& operator=(const BufferedFakeOutput&) = delete;
  void take(std::string_view more) override;
  void flush() override;

 private:
  void spill();
  void lendWholeRoom() { lendRoom(room_.data(), room_.data() + room_.size()); }
  std::vector<char> room_;
};

// Redirected standard input: gives `bytes` one by one, then nothing; `ended`
// is set once a read finds the end. Unless `byteByByte` is set, the bytes not
// yet given also count as read and waiting, to be taken as runs.
struct FakeInput : console::ByteInput {
  explicit FakeInput(std::string text = {}) : bytes(std::move(text)) {}
  std::optional<console::Byte> readByte() override;
  std::string_view bytesWaiting() override;
  void skip(std::size_t count) override { next += count; }
  std::string bytes;
  std::size_t next = 0;  // index of the next byte to give
  bool ended = false;
  bool byteByByte = false;
};

// The keyboard. `keys` are typed ahead: waiting to be read, and read all in
// one batch (one a read with `oneAtATime`). `burst` arrives whole at the
// first read that finds nothing typed ahead, and is then read as `keys` are.
// `later` are pressed one at a time, each only when the program reads a key
// and none is waiting, so keyWaiting() is false before each of them;
// discardTypeahead()
// drops `keys` but not `later`. Reading a key when both are empty throws
// ScriptedKeys::Exhausted, which nothing in the program catches, so a test
// that reads more keys than it scripted fails instead of hanging.
struct ScriptedKeys : console::KeySource {
  struct Exhausted : std::logic_error {
    Exhausted() : std::logic_error("the key script ran out") {}
  };

  std::deque<console::KeyEvent> keys;
  std::deque<console::KeyEvent> later;
  std::vector<console::KeyEvent> burst;
  bool oneAtATime = false;
  int reads = 0;     // keys taken by readKeys()
  int discards = 0;  // calls of discardTypeahead()
  // The limit of every waitForNewKey() call, in order; the wait returns at once.
  std::vector<std::optional<std::chrono::milliseconds>> waits;

  void readKeys(std::vector<console::KeyEvent>& into) override;
  bool keyWaiting() override { return !keys.empty(); }
  void discardTypeahead() override;
  void waitForNewKey(std::optional<std::chrono::milliseconds> limit) override {
    waits.push_back(limit);
  }
};

// The printer: every byte written, or a refusal of every write when failing,
// and how many times the printer copy was switched off.
struct FakePrinter : console::Printer {
  std::string bytes;
  bool failing = false;
  int jobEnds = 0;
  bool write(std::string_view more) override;
  void endJob() override { ++jobEnds; }
};

struct FrozenClock : console::Clock {
  values::TimeOfDay now;
  values::TimeOfDay timeOfDay() override { return now; }
};

struct FakeDisplay : console::Display {
  int frames = 0;  // calls of present()
  int rings = 0;   // calls of ring()
  void present() override { ++frames; }
  void ring() override { ++rings; }
};

// A whole machine, 80 x 25 unless told otherwise. Set the flags before
// calling devices(): outputIsStream and inputIsStream say whether standard
// output and input are redirected (then `output` and `input` hold them);
// without a terminal the devices have no keyboard and no display.
struct FakeMachine {
  explicit FakeMachine(int width = 80, int rows = 25) : screen(width, rows) {}

  console::Devices devices();
  // The bells heard: rung by the display, or byte 7 in standard output.
  long bells() const;

  console::Screen screen;
  FakeOutput output;
  FakeInput input;
  ScriptedKeys keys;
  FakePrinter printer;
  FrozenClock clock;
  FakeDisplay display;
  bool outputIsStream = false;
  bool inputIsStream = false;
  bool hasTerminal = true;
};

}  // namespace support
