/*
 * Counts the device attributes replies still owed and, as each arrives, settles whether a flags
 * reply came before it; the push goes out only once support is known.
 */
#include "platform/keys/keyboard_protocol.h"

namespace platform {

std::string KeyboardProtocol::query() {
  ++owed_;
  return kQuery;
}

std::string KeyboardProtocol::take(TerminalReply reply) {
  if (reply == TerminalReply::cursorStyle) return {};  // another query's answer
  if (reply == TerminalReply::keyboardFlags) {
    flagsSeen_ = owed_ > 0;
    return {};
  }
  if (owed_ == 0) return {};  // not asked for: someone else's answer
  --owed_;
  if (flagsSeen_) supported_ = true;
  // supported_ stays set, so a fence's reply with no flags before it does not undo it.
  flagsSeen_ = false;
  return wanted_ == Wanted::yes ? push() : std::string();
}

std::string KeyboardProtocol::leave(bool forGood) {
  // Never is final: a later leave(false) keeps it, and comeBack() then sends nothing.
  if (wanted_ != Wanted::never) wanted_ = forGood ? Wanted::never : Wanted::notNow;
  if (!pushed_) return {};
  pushed_ = false;
  ++owed_;
  return std::string(kPop) + kFence;
}

std::string KeyboardProtocol::leaveForStop() {
  if (wanted_ == Wanted::yes) wanted_ = Wanted::notNow;
  if (!pushed_) return {};
  pushed_ = false;
  return kPop;
}

std::string KeyboardProtocol::comeBack() {
  if (wanted_ == Wanted::notNow) wanted_ = Wanted::yes;
  return wanted_ == Wanted::yes ? push() : std::string();
}

std::string KeyboardProtocol::push() {
  // Several owed replies can lead here; pushed_ keeps one pop enough.
  if (!supported_ || pushed_) return {};
  pushed_ = true;
  return kPush;
}

}  // namespace platform
