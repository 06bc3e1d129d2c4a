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

bool isLineEnd(char c) {
  return c == '\r' || c == '\n';
}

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
  const std::string_view waiting = filter_.waitingBytes();
  const std::size_t most = std::min(waiting.size(), kMaxGroupLength);
  std::size_t end = 0;
  while (end < most && typesItsCharacter(waiting[end])) ++end;
  if (end == 0 || end == most || !isLineEnd(waiting[end])) return std::nullopt;
  return waiting.substr(0, end);
}

ByteInput& StreamInput::endedInput() {
  static EndedInput ended;
  return ended;
}

}  // namespace console
