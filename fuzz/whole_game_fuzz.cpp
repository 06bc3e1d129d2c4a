// Whole games fed random redirected input: every run must end, through the
// normal end, a break or a fatal report, with exit status 0 or 255. Each
// input is played twice, its bytes taken in runs and one by one, and the two
// games must write the same bytes and end with the same status.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>

#include "console/devices.h"
#include "program/program.h"

namespace {

struct KeptOutput : console::ByteOutput {
  std::string bytes;
  void take(std::string_view more) override { bytes.append(more); }
  void flush() override {}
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
  KeptOutput output;
  BytesInput input(data, size, runs);
  NoPrinter printer;
  console::Devices devices;
  devices.screen = &screen;
  devices.output = &output;
  devices.input = &input;
  devices.printer = &printer;
  devices.clock = &clock;
  const int status = program::startProgram(devices, {}).exitStatus;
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
