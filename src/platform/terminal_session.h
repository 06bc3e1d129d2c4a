#pragma once
// The controlling terminal while the game uses it: whether standard input
// and output are that terminal, the screen's size, raw mode, the renderer
// and the keyboard, resizes, a stop and a continue, and the way back to the
// terminal as it was found. Without a terminal the screen is 80 x 25 and held
// in memory only, and every operation here does nothing.
//
// It is the console's keyboard and display. Every wait on the terminal's
// keys while the screen is up calls tick() first: the resize taken, what
// must be asked sent, the frame presented. The tick itself never waits, and
// the waits after the terminal was put back (the fence) do not call it.
//
//   platform::TerminalSession session;            // opened, not yet touched
//   console::Screen screen(session.width(), session.rows());
//   session.attach(screen, waiter);               // raw mode, renderer, keyboard
//   devices.keys = session.keyboard(); devices.display = session.display();
//   session.finish(row, column);
//   session.restore();

#include <memory>
#include <optional>
#include <string>

#include "console/devices.h"
#include "console/output/screen.h"
#include "platform/keys/tty_keyboard.h"
#include "platform/signals.h"
#include "platform/streams/codeset.h"
#include "platform/terminal/renderer.h"
#include "platform/terminal/resize_report.h"
#include "platform/terminal/terminal.h"
#include "platform/terminal/terminfo_caps.h"
#include "platform/waiter.h"

namespace platform {

class TerminalSession final : public console::KeySource, public console::Display {
 public:
  // Opens the controlling terminal, if any, and reads its size once; the
  // terminal itself is not changed.
  TerminalSession();
  ~TerminalSession() override;  // restore()
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  bool hasTerminal() const { return terminal_ != nullptr; }
  // Whether standard input and standard output are that very terminal.
  bool inputIsConsole() const { return inputIsConsole_; }
  bool outputIsConsole() const { return outputIsConsole_; }
  // The screen's size: the terminal's, clamped; 80 x 25 without one.
  int width() const { return size_.columns; }
  int rows() const { return size_.rows; }
  // The terminal, for the signals' restore and the crash handlers'
  // emergency restore; null without one.
  Terminal* terminal() { return terminal_.get(); }
  // Whether this process's group holds the terminal's foreground (true
  // without a terminal).
  bool holdsForeground() const { return !terminal_ || terminal_->holdsForeground(); }

  // Why the game cannot be shown on this terminal, as one line for standard
  // error: its type has no cursor addressing (TERM=dumb) and the game would
  // draw on it, since standard input or output is the terminal. Empty when
  // the game can go on, which it always can without a terminal.
  std::string screenRefusal() const;

  // Puts the terminal into raw mode and makes the renderer of `screen` and
  // the keyboard, both waiting in `waiter`; nothing without a terminal. The
  // screen, the waiter and `signals`, which act on the signals its waits
  // see, must outlive this object's use of them. Signals are to be watched
  // before this.
  void attach(const console::Screen& screen, Waiter& waiter, SignalWatch& signals);
  // The console's keyboard and display: this session, once attached to a
  // terminal; null before and without one.
  console::KeySource* keyboard() { return keyboard_ ? this : nullptr; }
  console::Display* display() { return renderer_ ? this : nullptr; }
  Renderer* renderer() { return renderer_.get(); }

  // Before a wait while the screen is up: raw mode taken again after a
  // continue, a resize taken, the keyboard protocol's query and the keypad
  // mode sent with the first frame, the frame presented. After a resize the
  // terminal is first asked where its cursor went: the tick that asks
  // presents no frame, nor does any while the report is owed within its time
  // limit; the first after it (or after the limit) repaints. False when the
  // terminal refuses the frame (it has hung up). Never waits for keys; the
  // keyboard's wait ends at the report's limit.
  bool tick();

  // The console's keyboard: each wait that can block ticks first.
  void readKeys(std::vector<console::KeyEvent>& keys) override;
  bool keyWaiting() override { return keyboard_->keyWaiting(); }
  void discardTypeahead() override { keyboard_->discardTypeahead(); }
  void waitForNewKey(std::optional<std::chrono::milliseconds> limit) override;
  // The console's display: the tick, a refused frame the hang-up way out.
  void present() override;
  void ring() override { renderer_->ring(); }
  // The last frame, with the cursor shown at the console position (row,
  // column); see Renderer::finish().
  void finish(int row, int column);
  // Puts the terminal back as it was found: the keyboard protocol left (what
  // arrives up to the fence's reply is dropped: keys typed under the protocol
  // could not reach the shell as the keys they were), cursor shown,
  // attributes reset, settings restored with TCSANOW, plain keys typed ahead
  // kept. Safe to call more than once and on every way out.
  void restore();
  // A terminal that has gone away, or that another group holds now (a
  // write refused to an orphaned group), ends the program as its hang-up
  // signal does: the terminal put back as far as it still can be from the
  // foreground, nothing written from the background, then SIGHUP.
  [[noreturn]] void hangUp();

 private:
  void tickOrHangUp();
  void serveSignals();
  bool waitPastLateReplies(Waiter::Deadline end);
  void resumeIfContinued();
  void resume(bool afterOwnStop);
  bool resizeSignalled();
  bool holdForResize();
  void askWhereRowsWent(const TerminalSize& size);
  void followResize();
  void settleResize();
  void pushExitSequence();
  bool adoptCursorStyle();
  void askForProtocol();
  void pushProtocolUndo();
  void enterKeypadMode();
  void pushKeypadUndo();

  std::unique_ptr<Terminal> terminal_;
  TerminalSize size_;
  bool inputIsConsole_ = false;
  bool outputIsConsole_ = false;
  std::optional<Codeset> codeset_;
  std::string termName_;  // TERM, as the program found it
  TermCaps caps_;
  std::unique_ptr<Renderer> renderer_;
  std::unique_ptr<TtyKeyboard> keyboard_;
  Waiter* waiter_ = nullptr;
  SignalWatch* signals_ = nullptr;
  bool finished_ = false;                // the last frame is out: nothing more is drawn
  bool queryDue_ = false;                // the keyboard protocol's query waits for the first frame
  bool asked_ = false;                   // the query has gone out
  bool keypadDue_ = false;               // the keypad mode waits for the first frame
  bool keypadSent_ = false;              // smkx has gone out at least once
  bool canAskPosition_ = false;          // the terminal's answers are read here
  bool framed_ = false;                  // the first frame is out
  std::optional<TerminalSize> newSize_;  // taken, not yet drawn into
  ResizeReport report_;                  // where the terminal's cursor went
  std::optional<int> styleTaken_;        // the terminal's cursor style, handed to the renderer
};

}  // namespace platform
