#pragma once
// Signals while the game holds the terminal in raw mode. The keys no longer
// raise any, so these come from outside: every signal whose default action
// ends the process (SIGTERM, SIGHUP, SIGINT, SIGQUIT, the user, alarm, limit
// and power signals, SIGSTKFLT and the real-time ones) puts the terminal back
// and then ends the process by that default action (the shell sees 128 + its
// number); SIGTSTP puts the terminal back and stops the process, and SIGCONT
// takes raw mode again and repaints.
//
// The signals are blocked and read through one signal descriptor
// (signal_descriptor.h), so they reach the program where it waits: the
// waiter has serve() act on them there, and no handler does any work. A
// resize (SIGWINCH) is read there too and left for the next frame. A signal
// that was ignored at start (nohup, a background job) stays ignored.
// Crashes (SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS) cannot
// wait for the program: see terminal/crash_restore.h.

#include <signal.h>

#include <optional>

#include "platform/kernel_signals.h"
#include "platform/signal_descriptor.h"
#include "platform/streams/fd_streams.h"
#include "platform/terminal_session.h"
#include "platform/waiter.h"

namespace platform {

class SignalWatch final : public SignalService, public GoneReader {
 public:
  // Watches the signals for `session`, which must outlive this object, and
  // installs the crash handlers; does nothing without a terminal.
  // `brokenPipeIgnored` tells how the program found SIGPIPE at start.
  SignalWatch(TerminalSession& session, bool brokenPipeIgnored);
  // Unblocks the signals it watched: one still pending then takes its
  // default action.
  ~SignalWatch();
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

  // Whether the signals are watched.
  bool watching() const { return watching_; }
  // The descriptor readable when signals have arrived; -1 for none.
  int fd() const override { return descriptor_ ? descriptor_->fd() : -1; }
  // Acts on every signal that has arrived, without waiting; does not return
  // from one that ends the process.
  void serve() override;
  // Before the terminal is first touched: a program started in the
  // background stops until it has the foreground.
  void beforeAttach();
  // The reader of standard output has gone: the terminal put back, then the
  // end a broken pipe gives, by SIGPIPE's default action; where SIGPIPE was
  // ignored at start, as a filter there ends, the write error and status 1.
  [[noreturn]] void endForGoneReader() override;

 private:
  void act(int signal);
  void watchUnlessIgnored(int signal);
  void stop(int signal);
  void awaitForeground();

  TerminalSession& session_;
  bool brokenPipeIgnored_;
  std::optional<SignalDescriptor> descriptor_;
  bool watching_ = false;
  KernelSignals watched_ = 0;
  KernelSignals before_ = 0;  // the signal mask found at start
};

// Ends the process by `signal`'s default action, whatever the process did
// with the signal before; the status 128 + `signal` should that not end it.
[[noreturn]] void endBySignal(int signal);

}  // namespace platform
