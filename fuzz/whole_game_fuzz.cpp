// Whole games fed random redirected input: every run must end, through the
// normal end, a break or a fatal report, with exit status 0 or 255.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "console/devices.h"
#include "program/program.h"

namespace {

struct NullOutput : console::ByteOutput {
  std::size_t written = 0;
  void write(std::string_view bytes) override { written += bytes.size(); }
  void flush() override {}
};

struct BytesInput : console::ByteInput {
  BytesInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::optional<console::Byte> readByte() override {
    if (next_ == size_) return std::nullopt;
    return data_[next_++];
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t next_ = 0;
};

struct FixedClock : console::Clock {
  values::TimeOfDay now;
  values::TimeOfDay timeOfDay() override { return now; }
};

struct NoPrinter : console::Printer {
  bool write(std::string_view) override { return false; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FixedClock clock;
  if (size >= 2) {
    // The first two bytes pick the time of day, and so the secret.
    const int hundredths = (data[0] << 8 | data[1]) % 8640000;
    clock.now = {hundredths / 360000, hundredths / 6000 % 60, hundredths / 100 % 60,
                 hundredths % 100};
  }
  console::Screen screen(80, 25);
  NullOutput output;
  BytesInput input(data, size);
  NoPrinter printer;
  console::Devices devices;
  devices.screen = &screen;
  devices.output = &output;
  devices.input = &input;
  devices.printer = &printer;
  devices.clock = &clock;
  const int status = program::startProgram(devices, {}).exitStatus;
  if (status != 0 && status != 255) std::abort();
  // Output is bounded by the input: a few hundred bytes of opening and
  // prompts, and at most a line's worth for each byte read.
  if (output.written > 4096 + 400 * (size + 1)) std::abort();
  return 0;
}
