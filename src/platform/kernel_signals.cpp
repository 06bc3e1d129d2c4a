/*
 * Wraps signal system calls, handing each set to the kernel as one 64-bit word. Apart from
 * raiseSignal, the functions go through syscall and pass the set's size, 8 bytes, along with it.
 * No state is kept between calls.
 */
#include "platform/kernel_signals.h"

#include <signal.h>
#include <sys/signalfd.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {
namespace {

// The kernel's record of a signal's action; only the handler, its first
// field on every architecture, is read here.
struct KernelAction {
  void* handler = nullptr;
  unsigned long flags = 0;
  void* restorer = nullptr;
  KernelSignals mask = 0;
};

bool changeMask(int how, const KernelSignals* set, KernelSignals* before) {
  return ::syscall(SYS_rt_sigprocmask, how, set, before, sizeof(KernelSignals)) == 0;
}

}  // namespace

bool blockSignals(KernelSignals set, KernelSignals* before) {
  return changeMask(SIG_BLOCK, &set, before);
}

bool unblockSignals(KernelSignals set) {
  return changeMask(SIG_UNBLOCK, &set, nullptr);
}

int signalDescriptorFor(int fd, KernelSignals set) {
  return static_cast<int>(
      ::syscall(SYS_signalfd4, fd, &set, sizeof set, SFD_NONBLOCK | SFD_CLOEXEC));
}

// The null new action makes this a query that changes nothing; a failed call answers false, as if
// the signal were not ignored.
bool signalIgnored(int signal) {
  KernelAction action;
  return ::syscall(SYS_rt_sigaction, signal, nullptr, &action, sizeof(KernelSignals)) == 0 &&
         action.handler == reinterpret_cast<void*>(SIG_IGN);
}

void raiseSignal(int signal) {
  ::kill(::getpid(), signal);
}

KernelSignals pendingSignals() {
  KernelSignals pending = 0;
  // A failed call looks the same to the caller as no pending signals.
  if (::syscall(SYS_rt_sigpending, &pending, sizeof pending) != 0) return 0;
  return pending;
}

}  // namespace platform
