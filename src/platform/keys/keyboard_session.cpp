#include "platform/keys/keyboard_session.h"

#include <errno.h>

#include <algorithm>

#include "platform/keys/tty_keyboard.h"
#include "platform/streams/fd_streams.h"

namespace platform {
namespace {

using Clock = KeyDecoder::Clock;

}  // namespace

// Reads and drops what arrives until no reply is owed, or until the limit.
// A terminal that has gone away ends it at once.
void KeyboardSession::leave(bool forGood, TtyKeyboard& keys) {
  send(protocol_.leave(forGood));
  const Clock::time_point end = Clock::now() + kFenceLimit;
  while (protocol_.owesReply()) {
    if (!keys.readableBy(end)) return;
    if (keys.takeByte() != 1 && errno != EINTR) return;
  }
}

bool KeyboardSession::waitPastLateReplies(TtyKeyboard& keys, Waiter::Deadline end) {
  const size_t before = keys.keysHeld();
  while (protocol_.owesReply()) {
    if (end && Clock::now() >= *end) return false;
    keys.takeNext(end);
    if (keys.pressedSince(before)) return false;
  }
  return true;
}

// The emergency restore learns of a push before it is sent and of a pop
// before it is sent, so that it never leaves the flags pushed.
void KeyboardSession::send(const std::string& bytes) {
  if (bytes.empty()) return;
  terminal_.setKeyboardPushed(protocol_.pushed());
  writeAll(fd_, bytes);
}

void KeyboardSession::write(const std::string& bytes) {
  if (!bytes.empty()) writeAll(fd_, bytes);
}

}  // namespace platform
