#include "platform/signals.h"

#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include <ctime>

#include "platform/process.h"
#include "platform/write_all.h"

namespace platform {
namespace {

// Every signal that ends the process by default and can wait for the
// program to put the terminal back, besides the stop and the continue; the
// real-time signals join them at run time, since their numbers are only
// known then.
constexpr int kWatchedSignals[] = {
    SIGTERM,   SIGHUP,  SIGINT,  SIGQUIT,   SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT,
    SIGUSR1,   SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGIO,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};
sigset_t only(int signal) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  return set;
}

// Whether a continue came and is still to be taken.
bool continuePending() {
  sigset_t pending;
  sigemptyset(&pending);
  return ::sigpending(&pending) == 0 && sigismember(&pending, SIGCONT) == 1;
}

// Takes the signals of `set` that are already pending, without waiting.
void takePending(const sigset_t& set) {
  const timespec now{0, 0};
  while (::sigtimedwait(&set, nullptr, &now) > 0) {
  }
}

// Takes a SIGCONT that is already pending, without waiting for one.
void takePendingContinue() {
  takePending(only(SIGCONT));
}

// The stops that came before a continue are over with it.
void takePendingStops() {
  sigset_t stops = only(SIGTSTP);
  sigaddset(&stops, SIGTTIN);
  sigaddset(&stops, SIGTTOU);
  takePending(stops);
}

// Stops the process by `signal`'s default action, unblocked for the moment
// only; true when a continue ended the stop, false when the system did not
// stop it (an orphaned process group).
bool stopBy(int signal) {
  const sigset_t set = only(signal);
  ::raise(signal);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);  // stopped here until continued
  ::sigprocmask(SIG_BLOCK, &set, nullptr);
  const bool continued = continuePending();
  takePendingContinue();
  takePendingStops();
  return continued;
}

}  // namespace

SignalWatch::SignalWatch(int terminalFd, Restore restore, bool brokenPipeIgnored)
    : terminalFd_(terminalFd), restore_(std::move(restore)), brokenPipeIgnored_(brokenPipeIgnored) {
  if (terminalFd_ < 0) return;
  descriptor_.emplace();
  for (int signal : kWatchedSignals) watchUnlessIgnored(signal);
  // From 32 on, the C library's two reserved signals among them.
  for (int signal = SIGSYS + 1; signal <= SIGRTMAX; ++signal) watchUnlessIgnored(signal);
  // The program ignores SIGPIPE itself; blocked, it still arrives.
  if (!brokenPipeIgnored_) watched_ |= signalBit(SIGPIPE);
  if (!blockSignals(watched_, &before_)) return;
  watching_ = descriptor_->read(watched_);
  if (!watching_) unblockSignals(watched_ & ~before_);
}

SignalWatch::~SignalWatch() {
  if (!watching_) return;
  descriptor_->read(0);
  unblockSignals(watched_ & ~before_);
}

void SignalWatch::serve() {
  if (!descriptor_) return;
  while (const std::optional<SignalArrival> arrival = descriptor_->next()) {
    // A SIGPIPE the program sent itself comes from one of its own writes
    // to a closed pipe; the write's error decides what that means.
    if (arrival->signal == SIGPIPE && arrival->sender == ::getpid()) continue;
    act(arrival->signal);
  }
}

// A signal ignored at start (nohup, a background job) stays ignored.
void SignalWatch::watchUnlessIgnored(int signal) {
  if (!signalIgnored(signal)) watched_ |= signalBit(signal);
}

// A resize is drawn by the next frame, so that no signal draws from inside
// a frame's own write; so is the screen after a continue.
void SignalWatch::act(int signal) {
  if (signal == SIGWINCH) {
    resized_ = true;
  } else if (signal == SIGTSTP || signal == SIGTTIN || signal == SIGTTOU) {
    stop(signal);
  } else if (signal == SIGCONT) {
    awaitForeground();
    if (continued_ == Continued::no) continued_ = Continued::fromOutside;
  } else {
    restore();
    endBySignal(signal);
  }
}

void SignalWatch::restore() {
  if (restore_) restore_(false);
}

void SignalWatch::endForGoneReader() {
  restore();
  if (!brokenPipeIgnored_) endBySignal(SIGPIPE);
  writeAll(STDERR_FILENO, writeErrorLine(EPIPE));
  ::_exit(1);
}

// Stops by the stop signal's own default action (SIGTSTP, or SIGTTIN or
// SIGTTOU sent from outside), so the shell sees the usual stop; in an
// orphaned process group the system does not stop it, and the program simply
// goes on. The undo goes out while the job-control signals are blocked, as
// they always are here: under a wrapper (sh -c, faketime) the shell may have
// taken the terminal back already, and the undo must still reach it, and a
// read that the shell's taking of the terminal overtook fails instead of
// stopping the program in the middle of its undo. A continue that came
// during the undo ends the stop there.
void SignalWatch::stop(int signal) {
  if (restore_) restore_(true);
  continued_ = Continued::afterOwnStop;
  if (continuePending()) {
    takePendingContinue();
    takePendingStops();
  } else {
    stopBy(signal);
  }
  awaitForeground();
}

// Since SIGTTIN and SIGTTOU are blocked, the system no longer stops a
// program that touches its terminal from the background: it stops itself
// with SIGTTOU before it does, as the system would (`game &`, or `bg` after a
// stop), until the shell gives it the foreground.
void SignalWatch::awaitForeground() {
  while (terminalFd_ >= 0 && ::tcgetpgrp(terminalFd_) != ::getpgrp()) {
    if (!stopBy(SIGTTOU)) return;
  }
}

void SignalWatch::beforeAttach() {
  if (watching_) awaitForeground();
}

// The C library refuses the action of 32 and 33, which is left at the
// default (nothing in this program sets it); the signal itself and its
// unblocking go through the kernel's own calls.
void endBySignal(int signal) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
  raiseSignal(signal);
  unblockSignals(signalBit(signal));
  ::_exit(128 + signal);
}

}  // namespace platform
