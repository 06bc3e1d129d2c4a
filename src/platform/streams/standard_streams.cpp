/*
 * Converts standard output and input through a stream codeset when one is given; otherwise both
 * pointers lead straight to the descriptor streams. Input gathers bytes in held_ until they decode
 * to one character.
 */
#include "platform/streams/standard_streams.h"

namespace platform {

void CodesetOutput::take(std::string_view bytes) {
  converted_.clear();
  for (const char c : bytes) converted_ += codeset_.written(static_cast<values::Byte>(c));
  target().write(converted_);
}

// ASCII and the control bytes go straight through; a byte above 127 waits
// for the rest of its character.
std::optional<console::Byte> CodesetInput::readByte() {
  for (;;) {
    if (held_.empty()) {
      const std::optional<console::Byte> b = source_.readByte();
      if (!b || *b < 128) return b;
      held_.push_back(static_cast<char>(*b));
    }
    const auto front = static_cast<console::Byte>(held_.front());
    // Left over from an earlier failed or cut character.
    if (front < 128) return take(1, front);
    const std::string_view character(held_.data(), StreamCodeset::beforeControl(held_));
    const StreamCodeset::Read read = codeset_.read(character);
    if (read.kind == StreamCodeset::Read::Kind::character) return take(read.length, read.code);
    // Only one byte is given up, as code 0, so decoding resumes at the next.
    if (read.kind == StreamCodeset::Read::Kind::invalid) return take(1, 0);
    // Nothing more can complete the character: its bytes become a single 0, and any after the cut
    // stay held for the next call.
    if (ended_ || character.size() < held_.size()) return take(character.size(), 0);
    const std::optional<console::Byte> next = source_.readByte();
    if (next) {
      held_.push_back(static_cast<char>(*next));
    } else {
      ended_ = true;
    }
  }
}

console::Byte CodesetInput::take(std::size_t length, console::Byte code) {
  held_.erase(0, length);
  return code;
}

StandardStreams::StandardStreams(FdOutput& output, FdInput& input,
                                 const std::optional<StreamCodeset>& codeset)
    : fdOutput_(output), fdInput_(input), output_(&output), input_(&input) {
  if (!codeset) return;
  output_ = &codesetOutput_.emplace(output, *codeset);
  input_ = &codesetInput_.emplace(input, *codeset);
}

void StandardStreams::finish() {
  fdOutput_.flush();
  // fdInput_ already counts held bytes as used: with 2 held and 3 unread it seeks back 5.
  fdInput_.giveBack(codesetInput_ ? codesetInput_->heldBytes() : 0);
}

}  // namespace platform
