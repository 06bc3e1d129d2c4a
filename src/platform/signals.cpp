#include "platform/signals.h"

#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include <bit>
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

// Stops the whole job by `signal`'s default action, as a program that
// catches its own stop does: a wrapper (sh -c, faketime) and the shell see
// the job stopped, not the program alone. The program's own copy stays
// blocked until the unblock below stops it, and no signal is read between
// the two, so that it is not taken for a new stop after the continue. True
// when a continue ended the stop, false when the system did not stop the
// program (an orphaned process group).
bool stopBy(int signal) {
  const sigset_t set = only(signal);
  ::kill(0, signal);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);  // stopped here until continued
  ::sigprocmask(SIG_BLOCK, &set, nullptr);
  const bool continued = continuePending();
  takePendingContinue();
  takePendingStops();
  return continued;
}

// The signals that only stop or continue the process, and SIGPIPE, which the
// program's own writes raise and their errors decide about: none of them
// ends the program at a continue.
constexpr KernelSignals kEndsNothing = signalBit(SIGTSTP) | signalBit(SIGTTIN) |
                                       signalBit(SIGTTOU) | signalBit(SIGCONT) | signalBit(SIGPIPE);

// The lowest-numbered signal of `set` that is pending; 0 for none.
int firstPending(KernelSignals set) {
  const KernelSignals pending = pendingSignals() & set;
  return pending == 0 ? 0 : std::countr_zero(pending) + 1;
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
    act(*arrival);
  }
}

// A signal ignored at start (nohup, a background job) stays ignored.
void SignalWatch::watchUnlessIgnored(int signal) {
  if (!signalIgnored(signal)) watched_ |= signalBit(signal);
}

// A resize is drawn by the next frame, so that no signal draws from inside
// a frame's own write; so is the screen after a continue.
void SignalWatch::act(SignalArrival arrival) {
  const int signal = arrival.signal;
  if (signal == SIGWINCH) {
    resized_ = true;
  } else if (signal == SIGTSTP || signal == SIGTTIN || signal == SIGTTOU) {
    // The keyboard sends itself SIGTTIN where a read failed because the
    // terminal is another group's by then.
    stop(signal, signal == SIGTTIN && arrival.sender == ::getpid());
  } else if (signal == SIGCONT) {
    resumeAfterContinue(Continued::fromOutside);
  } else {
    end(signal);
  }
}

bool SignalWatch::holdsForeground() const {
  return terminalFd_ < 0 || platform::holdsForeground(terminalFd_);
}

// The terminal is put back only from the foreground: a background or
// orphaned program leaves it to the shell that holds it now.
void SignalWatch::end(int signal) {
  if (holdsForeground() && restore_) restore_(false);
  endBySignal(signal);
}

void SignalWatch::endForGoneReader() {
  if (restore_) restore_(false);
  if (!brokenPipeIgnored_) endBySignal(SIGPIPE);
  writeAll(STDERR_FILENO, writeErrorLine(EPIPE));
  ::_exit(1);
}

// Stops the whole job by the stop signal's own default action (SIGTSTP, or
// SIGTTIN or SIGTTOU sent from outside), so the shell sees the usual stop;
// in an orphaned process group the system does not stop it, and the program
// goes on where it still holds the foreground. The undo goes out while the
// job-control signals are blocked, as they always are here: under a wrapper
// (sh -c, faketime) the shell may have taken the terminal back already when
// the whole job was stopped, and the undo must still reach it, and a read
// that the shell's taking of the terminal overtook fails instead of stopping
// the program in the middle of its undo. Only a stop that the program sent
// itself because a read failed from the background (`offTerminal`) leaves
// the terminal alone: the shell has long taken it. A continue that came
// during the undo ends the stop there.
void SignalWatch::stop(int signal, bool offTerminal) {
  if (!offTerminal && restore_) restore_(true);
  if (continuePending()) {
    takePendingContinue();
    takePendingStops();
  } else {
    stopBy(signal);
  }
  resumeAfterContinue(offTerminal ? Continued::fromOutside : Continued::afterOwnStop);
}

// At a continue the signals that end the program come first: a stopped job
// that is killed (the shell's `kill %1` sends SIGTERM, then SIGCONT) ends at
// once, by the first of them, writing nothing. Only then is the terminal
// taken back, by the next tick, and only from the foreground.
void SignalWatch::resumeAfterContinue(Continued how) {
  endIfKilled();
  awaitForeground();
  if (continued_ == Continued::no) continued_ = how;
}

void SignalWatch::endIfKilled() {
  if (const int signal = firstPending(watched_ & ~kEndsNothing)) end(signal);
}

// Since SIGTTIN and SIGTTOU are blocked, the system neither stops a program
// that touches its terminal from the background nor keeps it off the
// terminal: it stops its job with SIGTTOU before it does, as the system
// would (`game &`, or `bg` after a stop), until the shell gives it the
// foreground. A program that cannot be stopped so (an orphaned process
// group, whose shell has gone) or whose terminal has gone ends as a hang-up
// ends it, writing nothing, whatever SIGHUP's action was.
void SignalWatch::awaitForeground() {
  while (!holdsForeground()) {
    if (terminalLost(terminalFd_) || !stopBy(SIGTTOU)) endBySignal(SIGHUP);
    endIfKilled();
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
