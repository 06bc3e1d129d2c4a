#include "console/line_input/stream_input.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "console/line_input/line_edit_keys.h"
#include "console/line_input/line_edit_state.h"

namespace console {

namespace {

// Gives nothing: every read finds the end. It keeps no state, so one serves
// every stream.
class EndedInput : public ByteInput {
 public:
  std::optional<Byte> readByte() override { return std::nullopt; }
};

bool isLineEnd(char c) {
  return c == '\r' || c == '\n';
}

bool typesItsCharacter(char c) {
  return typesCharacter(static_cast<Byte>(c));
}

// The index of the first byte below 32 among the eight at `eight`, or 8:
// every byte before it types its character. A lane's bit 7 is set in
// `typed` exactly when one of the lane's bits 5 to 7 is, and no lane carries
// into the next.
std::size_t firstControlCode(const char* eight) {
  constexpr std::uint64_t kOnes = ~std::uint64_t{0} / 255;
  std::uint64_t word;
  std::memcpy(&word, eight, sizeof word);
  const std::uint64_t high = word & (kOnes * 0xE0);
  const std::uint64_t typed = ((high & (kOnes * 0x7F)) + kOnes * 0x7F) | high;
  const std::uint64_t control = ~typed & (kOnes * 0x80);
  return static_cast<std::size_t>(std::countr_zero(control)) / 8;
}

}  // namespace

std::string_view StreamInput::charactersWaiting(std::size_t room) {
  const std::string_view waiting = filter_.bytesWaiting();
  const std::size_t most = std::min(room, waiting.size());
  std::size_t count = 0;
  while (count < most && typesItsCharacter(waiting[count])) ++count;
  return waiting.substr(0, count);
}

std::optional<std::string_view> StreamInput::shortLineWaiting() {
  const std::string_view waiting = filter_.waitingBytes();
  const std::size_t most = std::min(waiting.size(), kMaxGroupLength);
  // The bytes from 32 up type their characters; the first below 32 is
  // found eight bytes at a time, and looked at on its own.
  std::size_t end = waiting.size() >= 8 ? firstControlCode(waiting.data()) : 0;
  while (end < most && typesItsCharacter(waiting[end])) ++end;
  if (end == 0 || end == most || !isLineEnd(waiting[end])) return std::nullopt;
  return waiting.substr(0, end);
}

ByteInput& StreamInput::endedInput() {
  static EndedInput ended;
  return ended;
}

}  // namespace console
