#pragma once
// The terminal's keypad-transmit mode (terminfo's smkx and rmkx). Full-screen
// programs turn it on while they run: some terminals send their editing keys
// only in that mode in forms their entry names (st's Delete and Insert), and
// the cursor keys and the keypad then send their application forms, which
// the decoder reads whatever mode the terminal is in. It goes off before the
// final key wait, so the key that ends the wait stays queued in the form the
// shell expects, at a stop, and on every way out.
//
// This class only keeps the state and says which bytes to send; the
// keyboard writes them.

#include <string>
#include <string_view>
#include <utility>

namespace platform {

class KeypadMode {
 public:
  // `on` and `off` are the entry's smkx and rmkx; a terminal without them
  // has no such mode and nothing is ever sent.
  KeypadMode(std::string on, std::string off) : on_(std::move(on)), off_(std::move(off)) {}
  KeypadMode() = default;

  // The mode for the terminal type `term` with its entry's smkx and rmkx.
  // The terminals that go by the xterm and putty entries send their editing
  // keys and the keypad's cursor forms without the application keypad
  // (Esc =), and PuTTY's keypad in that mode is a VT100's, the same codes
  // whatever NumLock says: for them the mode leaves Esc = and Esc > out, so
  // that the keypad types digits with NumLock on and edits with it off.
  static KeypadMode forTerminal(std::string_view term, std::string on, std::string off);

  // The mode turned on, unless it is on already or has been left for good.
  std::string enter();
  // The mode turned off where it is on. For good (the final key wait, the
  // end), or until comeBack() (a stop).
  std::string leave(bool forGood);
  // After a stop: on again, unless it was left for good.
  std::string comeBack();

  bool active() const { return active_; }

 private:
  enum class Wanted { yes, notNow, never };

  std::string on_;
  std::string off_;
  bool active_ = false;
  Wanted wanted_ = Wanted::yes;
};

}  // namespace platform
