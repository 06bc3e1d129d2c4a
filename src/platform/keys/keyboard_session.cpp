#include "platform/keys/keyboard_session.h"

#include <errno.h>

#include <algorithm>

#include "platform/keys/cursor_style_answer.h"
#include "platform/keys/tty_keyboard.h"
#include "platform/streams/fd_streams.h"

namespace platform {
namespace {

using Clock = KeyDecoder::Clock;

}  // namespace

void KeyboardSession::ask(bool withCursorStyle) {
  if (!roundTrip_) askedAt_ = Clock::now();
  const std::string query = protocol_.query();
  send(withCursorStyle ? cursor_style::kQuery + query : query);
}

// The first device attributes answer the first query.
void KeyboardSession::handle(TerminalReply reply) {
  if (reply == TerminalReply::deviceAttributes && !roundTrip_ && protocol_.owesReply()) {
    roundTrip_ = Clock::now() - askedAt_;
  }
  send(protocol_.take(reply));
  tellOwed();
}

std::chrono::milliseconds KeyboardSession::fenceLimitFor(
    std::optional<std::chrono::nanoseconds> trip) {
  if (!trip) return kFenceLimit;
  const auto three = std::chrono::ceil<std::chrono::milliseconds>(*trip * 3);
  return std::clamp(three, kFenceLimit, kLongestFence);
}

// Reads and drops what arrives until no reply is owed, or until the limit.
// A terminal that has gone away ends it at once.
// A terminal that let the first query go unanswered for a whole limit is
// not waited for again unless a fence went out: the keys typed meanwhile are
// plain ones, for the shell.
bool KeyboardSession::leave(bool forGood, TtyKeyboard& keys) {
  const std::string fence = protocol_.leave(forGood);
  send(fence);
  if (fence.empty() && silent_) return false;
  readOwed(keys);
  silent_ = !roundTrip_ && protocol_.owesReply();
  tellOwed();
  return !fence.empty() && !protocol_.owesReply() && dropRepliesBehind(keys);
}

void KeyboardSession::readOwed(TtyKeyboard& keys) {
  const Clock::time_point end = Clock::now() + fenceLimit();
  while (protocol_.owesReply()) {
    if (!keys.readableBy(end)) break;
    if (keys.readByte() != 1 && errno != EINTR) break;
  }
}

// A terminal may answer more often than it is asked (one that answers the
// device attributes twice): a reply that comes right behind the fence's is
// read and dropped, so that none is left for the shell. A reply comes whole
// and at once, while a key typed there is one byte, or three for a cursor
// key: the bytes are read only when a whole shortest reply is queued, and a
// key among them ends the reading; true when one came.
bool KeyboardSession::dropRepliesBehind(TtyKeyboard& keys) {
  const std::size_t held = keys.keysHeld();
  const Clock::time_point end = Clock::now() + kRightBehind;
  while (!keys.pressedSince(held)) {
    const bool more =
        keys.midSequence() ? keys.readableBy(end) : keys.queuedBy(kShortestReply, end);
    if (!more || (keys.readByte() != 1 && errno != EINTR)) break;
  }
  // A sequence cut short is keys once its time is up.
  if (keys.midSequence()) keys.readStepBy(std::nullopt, false);
  return keys.pressedSince(held);
}

// A terminal that never answered the first query is not waited for: reading
// on for it would take the key that ends the wait.
KeyboardSession::LateReplies KeyboardSession::waitPastLateReplies(TtyKeyboard& keys,
                                                                  Waiter::Deadline end) {
  if (!roundTrip_) return LateReplies::done;
  const size_t before = keys.keysHeld();
  while (protocol_.owesReply()) {
    if (end && Clock::now() >= *end) return LateReplies::ended;
    if (!keys.readStepBy(end, true)) return LateReplies::signalled;
    if (keys.pressedSince(before)) return LateReplies::ended;
  }
  return LateReplies::done;
}

// The emergency restore learns of a push before it is sent and of a pop
// before it is sent, so that it never leaves the flags pushed.
void KeyboardSession::send(const std::string& bytes) {
  if (bytes.empty()) return;
  terminal_.setKeyboardPushed(protocol_.pushed());
  tellOwed();
  writeAll(fd_, bytes);
}

// The emergency restore learns of every answer owed before the query that
// owes it goes out, and waits for them as long as a way out would: a
// terminal that let a whole wait pass unanswered is not waited for again.
void KeyboardSession::tellOwed() {
  const int owed = (silent_ ? 0 : protocol_.owedReplies()) + otherFences_;
  terminal_.setOwedAnswers(owed, static_cast<int>(fenceLimit().count()));
}

void KeyboardSession::write(const std::string& bytes) {
  if (!bytes.empty()) writeAll(fd_, bytes);
}

}  // namespace platform
