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

bool typesItsCharacter(char c) {
  return typesCharacter(static_cast<Byte>(c));
}

// The index of the first byte below 32 among the eight at `eight`, or 8:
// every byte before it types its character. A lane's bit 7 is set in
// `typed` exactly when one of the lane's bits 5 to 7 is, and no lane carries
// into the next.
[[gnu::always_inline]] inline std::size_t firstControlCode(const char* eight) {
  constexpr std::uint64_t kOnes = ~std::uint64_t{0} / 255;
  std::uint64_t word;
  std::memcpy(&word, eight, sizeof word);
  const std::uint64_t high = word & (kOnes * 0xE0);
  const std::uint64_t typed = ((high & (kOnes * 0x7F)) + kOnes * 0x7F) | high;
  const std::uint64_t control = ~typed & (kOnes * 0x80);
  return static_cast<std::size_t>(std::countr_zero(control)) / 8;
}

// The characters at the front of `waiting`, as far as each types its
// character, up to `room`: the first below 32 (every line end among them)
// is found eight bytes at a time, and looked at on its own.
[[gnu::always_inline]] inline std::string_view charactersIn(std::string_view waiting,
                                                            std::size_t room) {
  const std::size_t most = std::min(room, waiting.size());
  std::size_t count = waiting.size() >= 8 ? std::min(firstControlCode(waiting.data()), most) : 0;
  while (count < most && typesItsCharacter(waiting[count])) ++count;
  return waiting.substr(0, count);
}

}  // namespace

// A run that the waiting bytes hold whole is handed on where it lies, taken
// with the byte after it in one step: its bytes stay put until the next
// read, which comes after the editor has put them.
InputPiece StreamInput::next(bool mayWait) {
  if (!mayWait && filter_.sourceDry()) return InputPiece::beforeWait();
  const std::string_view waiting = filter_.waitingBytes();
  const std::string_view run = charactersIn(waiting, kMaxGroupLength);
  if (run.size() == kMaxGroupLength) {
    filter_.skip(run.size());
    return InputPiece::of(run);
  }
  if (run.size() < waiting.size()) {
    return InputPiece::withKey(run, characterKey(filter_.takeWaiting(run.size())));
  }
  filter_.skip(run.size());
  return readOn(run);
}

// A run that goes on past the bytes waiting is kept apart, since a read of
// the system takes their place.
InputPiece StreamInput::readOn(std::string_view taken) {
  run_.assign(taken);
  for (;;) {
    const std::optional<Byte> b = filter_.readByte();
    if (!b) return InputPiece::atEnd(run_);
    if (!typesCharacter(*b)) return InputPiece::withKey(run_, characterKey(*b));
    run_.push_back(static_cast<char>(*b));
    const std::string_view more =
        charactersIn(filter_.waitingBytes(), kMaxGroupLength - run_.size());
    run_.append(more);
    filter_.skip(more.size());
    if (run_.size() == kMaxGroupLength) return InputPiece::of(run_);
  }
}

ByteInput& StreamInput::endedInput() {
  static EndedInput ended;
  return ended;
}

}  // namespace console
