#include "support/fake_devices.h"

#include <algorithm>

namespace support {

void BufferedFakeOutput::take(std::string_view more) {
  spill();
  FakeOutput::take(more);
}

void BufferedFakeOutput::flush() {
  spill();
  FakeOutput::flush();
}

void BufferedFakeOutput::spill() {
  bytes.append(room_.data(), static_cast<std::size_t>(nextInPlace() - room_.data()));
  lendWholeRoom();
}

std::optional<console::Byte> FakeInput::readByte() {
  if (next >= bytes.size()) {
    ended = true;
    return std::nullopt;
  }
  return static_cast<console::Byte>(bytes[next++]);
}

std::string_view FakeInput::bytesWaiting() {
  if (byteByByte || next >= bytes.size()) return {};
  return std::string_view(bytes).substr(next);
}

console::KeyEvent ScriptedKeys::readKey() {
  std::deque<console::KeyEvent>& from = keys.empty() ? later : keys;
  if (from.empty()) throw Exhausted();
  const console::KeyEvent key = from.front();
  from.pop_front();
  ++reads;
  return key;
}

void ScriptedKeys::discardTypeahead() {
  keys.clear();
  ++discards;
}

bool FakePrinter::write(std::string_view more) {
  if (failing) return false;
  bytes.append(more);
  return true;
}

console::Devices FakeMachine::devices() {
  console::Devices d;
  d.screen = &screen;
  d.output = &output;
  d.input = inputIsStream ? &input : nullptr;
  d.keys = hasTerminal ? &keys : nullptr;
  d.display = hasTerminal ? &display : nullptr;
  d.printer = &printer;
  d.clock = &clock;
  d.outputIsStream = outputIsStream;
  d.inputIsStream = inputIsStream;
  return d;
}

long FakeMachine::bells() const {
  return display.rings + std::count(output.bytes.begin(), output.bytes.end(), '\a');
}

}  // namespace support
