/*
 * Batches keys typed ahead into runs, handing control back to the caller before a read that could
 * block, and caches the waiting check between reads.
 */
#include "console/line_input/keyboard_input.h"

#include "console/line_input/line_edit_keys.h"
#include "console/line_input/line_edit_state.h"

namespace console {

InputPiece KeyboardInput::next(bool mayWait) {
  // Earlier pieces view this buffer, so their runs end here.
  run_.clear();
  for (;;) {
    if (run_.empty() && !mayWait && !keyWaiting()) {
      if (keys_ != nullptr) keys_->pollKeyRequests();
      return InputPiece::beforeWait();
    }
    const std::optional<KeyEvent> key = readKey();
    if (!key) return InputPiece::atEnd(run_);
    if (!typesCharacter(*key)) return InputPiece::withKey(run_, *key);
    run_.push_back(static_cast<char>(key->code));
    // Twenty characters typed ahead come out as runs of 16 and 4.
    if (run_.size() == kMaxGroupLength || !keyWaiting()) return InputPiece::of(run_);
  }
}

bool KeyboardInput::keyWaiting() {
  if (!waitingKnown_) waiting_ = keys_ != nullptr && keys_->keyWaiting();
  waitingKnown_ = true;
  return waiting_;
}

std::optional<KeyEvent> KeyboardInput::readKey() {
  if (keys_ == nullptr) return std::nullopt;
  // The read takes a key, so the cached answer expires.
  waitingKnown_ = false;
  if (output_ != nullptr) keys_->flushOutput(*output_);
  return keys_->readKey();
}

}  // namespace console
