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

#include "program/program.h"
#include "support/fake_devices.h"

namespace {

struct Game {
  std::string output;
  int status = -1;
};

// With `runs`, the input's bytes are taken in runs and the output lends a
// room of a few bytes, so that writes are copied in place and a write that
// does not fit empties it first; without, bytes go one by one and every
// write is handed on.
Game play(const std::uint8_t* data, std::size_t size, bool runs) {
  support::FakeMachine machine;
  machine.hasTerminal = false;
  machine.outputIsStream = true;
  machine.inputIsStream = true;
  if (size >= 2) {
    // The first two bytes pick the time of day, and so the secret.
    const int hundredths = (data[0] << 8 | data[1]) % 8640000;
    machine.clock.now = {hundredths / 360000, hundredths / 6000 % 60, hundredths / 100 % 60,
                         hundredths % 100};
  }
  machine.input.bytes.assign(reinterpret_cast<const char*>(data), size);
  machine.input.byteByByte = !runs;
  machine.printer.failing = true;
  support::BufferedFakeOutput buffered(13);
  support::FakeOutput& output = runs ? buffered : machine.output;
  console::Devices devices = machine.devices();
  devices.output = &output;
  const int status = program::startProgram(devices, {}).exitStatus;
  output.flush();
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
