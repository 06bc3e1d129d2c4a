/*
 * Stands in for the machine's devices with plain memory: output gathers in strings, while input
 * and keys are handed out from what a test scripted. The devices handed out point into the
 * machine's own members, so it must outlive them.
 */
#include "support/fake_devices.h"

#include <algorithm>

namespace support {

void BufferedFakeOutput::take(std::string_view more) {
  // Bytes copied in place are older than `more`, so they must move first to keep the order.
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
  // Looking does not advance `next`: with "abcd" and `next` at 2 this gives "cd" until skip()
  // moves on.
  if (byteByByte || next >= bytes.size()) return {};
  return std::string_view(bytes).substr(next);
}

void ScriptedKeys::readKeys(std::vector<console::KeyEvent>& into) {
  // The burst becomes ordinary typeahead, so discardTypeahead() can drop what is left of it.
  if (keys.empty()) {
    keys.assign(burst.begin(), burst.end());
    burst.clear();
  }
  if (!keys.empty()) {
    // With three keys and `oneAtATime`, one is taken and two keep keyWaiting() true.
    const auto end = oneAtATime ? keys.begin() + 1 : keys.end();
    into.insert(into.end(), keys.begin(), end);
    reads += static_cast<int>(end - keys.begin());
    keys.erase(keys.begin(), end);
    return;
  }
  if (later.empty()) throw Exhausted();
  into.push_back(later.front());
  later.pop_front();
  ++reads;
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
