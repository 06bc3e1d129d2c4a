#include "program/ways_out.h"

#include <chrono>

#include "program/messages.h"

namespace program {

namespace {

// The number under which a break is reported; any number but 0 makes
// leaveProgram hold for a key.
constexpr std::uint16_t kBreakMessage = 0xFFFF;

constexpr auto kHoldPause = std::chrono::milliseconds(100);

// Whether a key gives a character code: Shift, Ctrl, Alt and the lock keys
// alone do not, nor does PrtSc without Ctrl, which never reaches the
// keyboard's queue.
bool givesCharacter(const console::KeyEvent& key) {
  if (console::isModifierOrLock(key.key)) return false;
  if (key.key == console::Key::printScreen) return key.ctrl && !key.released;
  return !key.released;
}

}  // namespace

int WaysOut::endProgram() {
  state_.errorNumber = 0;
  return leaveProgram();
}

int WaysOut::breakProgram() {
  if (keys_ != nullptr) keys_->discardTypeahead();
  state_.errorNumber = kBreakMessage;
  console_.writeSystemText("*Break*");
  return leaveProgram();
}

int WaysOut::reportFatalError(values::ErrorNumber error, console::CallSite site) {
  state_.errorNumber = static_cast<std::uint16_t>(error);
  state_.exitStatus = 255;
  console_.writeSystemText(fatalReport(state_.errorNumber, site));
  return leaveProgram();
}

int WaysOut::leaveProgram() {
  const console::ConsoleState& c = console_.state();
  if (state_.errorNumber != 0 && !c.inputIsStream && !c.outputIsStream) holdForKey();
  // The last lines stay on the screen; the function-key line does not.
  console_.functionKeyLine().hide(console_.screen(), console_.state());
  show();
  return state_.exitStatus;
}

// The hold: the message shows during the pause, then one key that gives a
// character, read and dropped with everything typed before and after it.
void WaysOut::holdForKey() {
  console_.writeSystemText("\r\nHit any key to return to system");
  show();
  if (console::Clock* clock = console_.devices().clock) clock->pause(kHoldPause);
  waitForCharacterKey();
  console_.writeSystemText("\r\n");
}

void WaysOut::waitForCharacterKey() {
  if (keys_ == nullptr) return;
  keys_->discardTypeahead();
  while (!givesCharacter(keys_->readKeyOnly())) {
  }
  keys_->discardTypeahead();
}

// Brings the screen and the output stream up to date, the cursor hidden.
void WaysOut::show() {
  console_.showCursor(false);
  console_.present();
  if (keys_ != nullptr) {
    keys_->flushOutput(*console_.devices().output);
  } else {
    console_.devices().output->flush();
  }
}

}  // namespace program
