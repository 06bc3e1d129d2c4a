#pragma once
// Signals while the game holds the terminal in raw mode. The keys no longer
// raise any, so these come from outside: every signal whose default action
// ends the process (SIGTERM, SIGHUP, SIGINT, SIGQUIT, the user, alarm, limit
// and power signals, SIGSTKFLT and the real-time ones) puts the terminal back
// and then ends the process by that default action (the shell sees 128 + its
// number); SIGTSTP puts the terminal back and stops the whole job, and
// SIGCONT takes raw mode again and repaints, unless a signal that ends the
// process came with it (a stopped job that is killed), which ends it at once.
// The terminal is touched only while the program's process group is the
// terminal's foreground group: a program in the background stops its job
// until it is brought back, and one that cannot be stopped (an orphaned
// group) ends as a hang-up ends it, writing nothing.
//
// The signals are blocked and read through one signal descriptor
// (signal_descriptor.h), so they reach the program where it waits: a wait
// says they came, and its caller has serve() act on them, so no handler does
// any work. A resize (SIGWINCH) and a continue are read there too and kept
// for the terminal session's next tick, which draws the new size and takes
// raw mode again. A signal that was ignored at start (nohup, a background
// job) stays ignored.
// Crashes (SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS) cannot
// wait for the program: see terminal/crash_restore.h.

#include <signal.h>

#include <functional>
#include <optional>
#include <utility>

#include "platform/kernel_signals.h"
#include "platform/signal_descriptor.h"

namespace platform {

class SignalWatch {
 public:
  // The terminal's restore: for a stop (true), or for the end.
  using Restore = std::function<void(bool forStop)>;
  // Watches the signals for the terminal open at `terminalFd`; does nothing
  // without one (-1). A signal that ends or stops the process puts the
  // terminal back by `restore` first. `brokenPipeIgnored` tells how the
  // program found SIGPIPE at start.
  SignalWatch(int terminalFd, Restore restore, bool brokenPipeIgnored);
  // Unblocks the signals it watched: one still pending then takes its
  // default action.
  ~SignalWatch();
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

  // Whether the signals are watched.
  bool watching() const { return watching_; }
  // The descriptor readable when signals have arrived; -1 for none.
  int fd() const { return descriptor_ ? descriptor_->fd() : -1; }
  // Acts on every signal that has arrived, without waiting; does not return
  // from one that ends the process. A stop puts the terminal back for it
  // first and returns after the continue.
  void serve();
  // Whether a resize came since the last call.
  bool takeResize() { return std::exchange(resized_, false); }
  // A continue that came since the last call: after a stop of the
  // program's own (the terminal put back), or one from outside (SIGSTOP).
  enum class Continued { no, afterOwnStop, fromOutside };
  Continued takeContinue() { return std::exchange(continued_, Continued::no); }
  // Before the terminal is first touched: a program started in the
  // background stops until it has the foreground.
  void beforeAttach();
  // The reader of standard output has gone: the terminal put back, then the
  // end a broken pipe gives, by SIGPIPE's default action; where SIGPIPE was
  // ignored at start, as a filter there ends, the write error and status 1.
  [[noreturn]] void endForGoneReader();

 private:
  void act(SignalArrival arrival);
  void watchUnlessIgnored(int signal);
  bool holdsForeground() const;
  [[noreturn]] void end(int signal);
  void stop(int signal, bool offTerminal);
  void resumeAfterContinue(Continued how);
  void endIfKilled();
  void awaitForeground();

  int terminalFd_;
  Restore restore_;
  bool brokenPipeIgnored_;
  std::optional<SignalDescriptor> descriptor_;
  bool watching_ = false;
  KernelSignals watched_ = 0;
  KernelSignals before_ = 0;  // the signal mask found at start
  bool resized_ = false;
  Continued continued_ = Continued::no;
};

// Ends the process by `signal`'s default action, whatever the process did
// with the signal before; the status 128 + `signal` should that not end it.
[[noreturn]] void endBySignal(int signal);

}  // namespace platform
