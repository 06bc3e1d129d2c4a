/*
 * Tracks whether the mode is on and still wanted; each call returns the bytes to send, empty when
 * there are none.
 */
#include "platform/keys/keypad_mode.h"

#include <utility>

namespace platform {
namespace {

void cut(std::string& from, std::string_view part) {
  // An empty `part` would match forever.
  for (auto at = from.find(part); at != std::string::npos; at = from.find(part)) {
    from.erase(at, part.size());
  }
}

}  // namespace

KeypadMode KeypadMode::forTerminal(std::string_view term, std::string on, std::string off) {
  if (term.starts_with("xterm") || term.starts_with("putty")) {
    cut(on, "\x1b=");
    cut(off, "\x1b>");
  }
  return KeypadMode(std::move(on), std::move(off));
}

std::string KeypadMode::enter() {
  // Without an off string the mode is not entered, since nothing could undo it.
  if (wanted_ != Wanted::yes || active_ || on_.empty() || off_.empty()) return {};
  active_ = true;
  return on_;
}

std::string KeypadMode::leave(bool forGood) {
  // Once never, a later stop cannot make comeBack() re-enter.
  if (wanted_ != Wanted::never) wanted_ = forGood ? Wanted::never : Wanted::notNow;
  if (!active_) return {};
  active_ = false;
  return off_;
}

std::string KeypadMode::comeBack() {
  if (wanted_ == Wanted::notNow) wanted_ = Wanted::yes;
  return enter();
}

}  // namespace platform
