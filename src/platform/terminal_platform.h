#pragma once
// The terminal side of the platform, put together: the controlling terminal
// (when there is one), whether standard input and output are that terminal,
// the screen's size, raw mode, the renderer and the keyboard, resizes, and
// the waiter every wait of the program sleeps in, which presents the frame
// before it blocks. Without a terminal the screen is 80 x 25 and held in
// memory only.
//
//   platform::TerminalPlatform terminal;
//   console::Screen screen(terminal.width(), terminal.rows());
//   terminal.attach(screen);
//   ... devices.keys = terminal.keyboard(); devices.display = terminal.renderer(); ...
//   terminal.finish(row, column);
//   terminal.restore();

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console/devices.h"
#include "console/output/screen.h"
#include "platform/keys/tty_keyboard.h"
#include "platform/signal_descriptor.h"
#include "platform/streams/codeset.h"
#include "platform/terminal/renderer.h"
#include "platform/terminal/terminal.h"
#include "platform/terminal/terminfo_caps.h"
#include "platform/waiter.h"

namespace platform {

class TerminalPlatform {
 public:
  // Opens the controlling terminal, if any, and reads its size once.
  TerminalPlatform();
  ~TerminalPlatform();  // restore()
  TerminalPlatform(const TerminalPlatform&) = delete;
  TerminalPlatform& operator=(const TerminalPlatform&) = delete;

  bool hasTerminal() const { return terminal_ != nullptr; }
  // Whether standard input and standard output are that very terminal.
  bool inputIsConsole() const { return inputIsConsole_; }
  bool outputIsConsole() const { return outputIsConsole_; }
  // The screen's size: the terminal's, clamped; 80 x 25 without one.
  int width() const { return size_.columns; }
  int rows() const { return size_.rows; }

  // Why the game cannot be shown on this terminal, as one line for standard
  // error: its type has no cursor addressing (TERM=dumb) and the game would
  // draw on it, since standard input or output is the terminal. Empty when
  // the game can go on, which it always can without a terminal.
  std::string screenRefusal() const;

  // Puts the terminal into raw mode and makes the renderer of `screen` and
  // the keyboard; nothing without a terminal. The screen must outlive this
  // object's use of it. Signals are to be watched before this.
  void attach(const console::Screen& screen);
  console::KeySource* keyboard() { return keyboard_.get(); }
  Renderer* renderer() { return renderer_.get(); }
  // The last frame, with the cursor shown at the console position (row,
  // column); see Renderer::finish().
  void finish(int row, int column);
  // Puts the terminal back as it was found: the keyboard protocol left (what
  // arrives up to the fence's reply is dropped: keys typed under the protocol
  // could not reach the shell as the keys they were), cursor shown,
  // attributes reset, settings restored with TCSANOW, plain keys typed ahead
  // kept. Safe to call more than once and on every way out.
  void restore();
  // For a stop of the process: the terminal put back as restore() does.
  void suspend();
  // After a stop (ours or one from outside): raw mode again, the keyboard
  // protocol pushed again where it was, and the whole screen drawn anew,
  // since the shell may have written over it.
  void resume();
  // The signal descriptor reads `signals` too (blocked by the caller), and
  // each of them runs `onSignal` where the program waits; an empty set and
  // no handler put it back to resizes alone. False when it cannot.
  bool watchSignals(const sigset_t& signals, std::function<void(int)> onSignal);
  // Where every wait of the program sleeps.
  Waiter& waiter() { return waiter_; }
  // The terminal, for an emergency restore from a crash handler; null
  // without one.
  const Terminal* terminal() const { return terminal_.get(); }

 private:
  void takeSignals();
  void onResize();
  void beforeWait();
  void pushExitSequence();
  void askForProtocol();
  void pushProtocolUndo();
  void enterKeypadMode();
  void pushKeypadUndo();
  [[noreturn]] void hangUp();

  Waiter waiter_;
  std::unique_ptr<Terminal> terminal_;
  TerminalSize size_;
  bool inputIsConsole_ = false;
  bool outputIsConsole_ = false;
  std::optional<Codeset> codeset_;
  std::string termName_;  // TERM, as the program found it
  TermCaps caps_;
  std::unique_ptr<SignalDescriptor> signals_;
  std::function<void(int)> onSignal_;
  std::unique_ptr<Renderer> renderer_;
  std::unique_ptr<TtyKeyboard> keyboard_;
  bool finished_ = false;
  bool suspended_ = false;
  bool queryDue_ = false;    // the keyboard protocol's query waits for the first frame
  bool asked_ = false;       // the query has gone out
  bool keypadDue_ = false;   // the keypad mode waits for the first frame
  bool keypadSent_ = false;  // smkx has gone out at least once
  bool stopping_ = false;    // the restore under way is for a stop
  bool resized_ = false;     // a resize not yet drawn
};

}  // namespace platform
