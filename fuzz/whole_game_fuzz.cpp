// Whole games fed random redirected input: every run must end, through the
// normal end, a break or a fatal report, with exit status 0 or 255. Each
// input is played twice, with the lean choices on (its bytes taken in runs,
// output copied into a small buffer in place) and off (bytes one by one,
// every write handed on), and the two games must write the same bytes and
// end with the same status.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>

#include "console/devices.h"
#include "program/program.h"

namespace {

// Keeps what is written. Lending, it lends a room of a few bytes, so that
// writes are copied in place, and a write that does not fit empties it first.
struct KeptOutput : console::ByteOutput {
  explicit KeptOutput(bool lending) : lending_(lending) {
    if (lending_) lendRoom(room_, room_ + sizeof room_);
  }
  void take(std::string_view more) override {
    spill();
    bytes.append(more);
  }
  void flush() override { spill(); }
  void spill() {
    if (!lending_) return;
    bytes.append(room_, static_cast<std::size_t>(nextInPlace() - room_));
    lendRoom(room_, room_ + sizeof room_);
  }

  std::string bytes;

 private:
  bool lending_;
  char room_[13];
};

struct BytesInput : console::ByteInput {
  BytesInput(const std::uint8_t* data, std::size_t size, bool runs)
      : data_(data), size_(size), runs_(runs) {}
  std::optional<console::Byte> readByte() override {
    if (next_ == size_) return std::nullopt;
    return data_[next_++];
  }
  std::string_view bytesWaiting() override {
    if (!runs_) return {};
    return {reinterpret_cast<const char*>(data_ + next_), size_ - next_};
  }
  void skip(std::size_t count) override { next_ += count; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t next_ = 0;
  bool runs_;
};

struct FixedClock : console::Clock {
  values::TimeOfDay now;
  values::TimeOfDay timeOfDay() override { return now; }
};

struct NoPrinter : console::Printer {
  bool write(std::string_view) override { return false; }
};

struct Game {
  std::string output;
  int status = -1;
};

Game play(const std::uint8_t* data, std::size_t size, bool runs) {
  FixedClock clock;
  if (size >= 2) {
    // The first two bytes pick the time of day, and so the secret.
    const int hundredths = (data[0] << 8 | data[1]) % 8640000;
    clock.now = {hundredths / 360000, hundredths / 6000 % 60, hundredths / 100 % 60,
                 hundredths % 100};
  }
  console::Screen screen(80, 25);
  KeptOutput output(runs);
  BytesInput input(data, size, runs);
  NoPrinter printer;
  console::Devices devices;
  devices.screen = &screen;
  devices.output = &output;
  devices.input = &input;
  devices.printer = &printer;
  devices.clock = &clock;
  const int status = program::startProgram(devices, {}).exitStatus;
  output.spill();
  return {std::move(output.bytes), status};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Game runs = play(data, size, true);
  if (runs.status != 0 && runs.status != 255) std::abort();
  // Output is bounded by the input: a few hundred bytes of opening and
  // prompts, and at most a line's worth for each byte read.
  if (runs.output.size() > 4096 + 400 * (size + 1)) std::abort();
  const Game bytes = play(data, size, false);
  if (bytes.output != runs.output || bytes.status != runs.status) std::abort();
  return 0;
}
