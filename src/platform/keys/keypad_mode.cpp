/*
 * Each call updates the state and returns the bytes that switch the mode, or nothing.
 */
#include "platform/keys/keypad_mode.h"

namespace platform {

std::string KeypadMode::enter() {
  if (wanted_ != Wanted::yes || active_ || on_.empty() || off_.empty()) return {};
  active_ = true;
  return on_;
}

std::string KeypadMode::leave(bool forGood) {
  // Once never, a later stop cannot weaken it to notNow.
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
