#pragma once
// Signals while the game holds the terminal in raw mode. The keys no longer
// raise any, so these come from outside: every signal whose default action
// ends the process (SIGTERM, SIGHUP, SIGINT, SIGQUIT, the user, alarm, limit
// and power signals, SIGSTKFLT and the real-time ones) puts the terminal back
// and then ends the process by that default action (the shell sees 128 + its
// number); SIGTSTP puts the terminal back and stops the process, and SIGCONT
// takes raw mode again and repaints.
//
// The signals are blocked and read through the terminal's signal descriptor
// (signal_descriptor.h), so they reach the program where it waits (in poll)
// and no handler does any work. A signal
// that was ignored at start (nohup, a background job) stays ignored.
// Crashes (SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS) cannot
// wait for the program: their handler puts the terminal back with
// async-signal-safe calls only, then the process dies by the signal.

#include <signal.h>

#include "platform/streams/fd_streams.h"
#include "platform/terminal_platform.h"

namespace platform {

class SignalWatch : public GoneReader {
 public:
  // Watches the signals on `terminal`, which must outlive this object, and
  // installs the crash handlers; does nothing without a terminal.
  // `brokenPipeIgnored` tells how the program found SIGPIPE at start.
  SignalWatch(TerminalPlatform& terminal, bool brokenPipeIgnored);
  // Leaves the signals to the descriptor no more and unblocks them: one
  // still pending then takes its default action.
  ~SignalWatch();
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

  // Whether the signals are watched.
  bool watching() const { return watching_; }
  // The reader of standard output has gone: the terminal put back, then the
  // end a broken pipe gives, by SIGPIPE's default action; where SIGPIPE was
  // ignored at start, as a filter there ends, the write error and status 1.
  [[noreturn]] void endForGoneReader() override;

 private:
  // Acts on a signal that has arrived; does not return from one that ends
  // the process.
  void act(int signal);
  void watchUnlessIgnored(int signal);
  void stop();

  TerminalPlatform& terminal_;
  bool brokenPipeIgnored_;
  bool watching_ = false;
  sigset_t watched_{};
  sigset_t before_{};  // the signal mask found at start
};

// Ends the process by `signal`'s default action, whatever the process did
// with the signal before; the status 128 + `signal` should that not end it.
[[noreturn]] void endBySignal(int signal);

}  // namespace platform
