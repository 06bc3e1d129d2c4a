#include "console/line_input/stream_input.h"

#include <algorithm>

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

}  // namespace

std::string_view StreamInput::charactersWaiting(std::size_t room) {
  const std::string_view waiting = filter_.bytesWaiting();
  const std::size_t most = std::min(room, waiting.size());
  std::size_t count = 0;
  while (count < most && typesItsCharacter(waiting[count])) ++count;
  return waiting.substr(0, count);
}

std::optional<std::string_view> StreamInput::shortLineWaiting() {
  const std::optional<std::string_view> line = filter_.lineWaiting();
  if (!line || line->empty() || line->size() >= kMaxGroupLength) return std::nullopt;
  if (!std::all_of(line->begin(), line->end(), typesItsCharacter)) return std::nullopt;
  return line;
}

ByteInput& StreamInput::endedInput() {
  static EndedInput ended;
  return ended;
}

}  // namespace console
