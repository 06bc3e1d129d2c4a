/*
 * Turns blocked signals into data read from one descriptor. The constructor blocks SIGWINCH and
 * opens it, read() changes which signals it reports, and next() takes them one at a time.
 */
#include "platform/signal_descriptor.h"

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace platform {
namespace {

sigset_t resizeOnly() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGWINCH);
  return set;
}

}  // namespace

SignalDescriptor::SignalDescriptor() {
  const sigset_t winch = resizeOnly();
  sigset_t before;
  if (::sigprocmask(SIG_BLOCK, &winch, &before) != 0) return;
  // Remembered so that the destructor unblocks SIGWINCH only if it was unblocked before.
  unblockAtEnd_ = sigismember(&before, SIGWINCH) == 0;
  fd_ = ::signalfd(-1, &winch, SFD_NONBLOCK | SFD_CLOEXEC);
}

SignalDescriptor::~SignalDescriptor() {
  if (fd_ >= 0) ::close(fd_);
  if (!unblockAtEnd_) return;
  const sigset_t winch = resizeOnly();
  ::sigprocmask(SIG_UNBLOCK, &winch, nullptr);
}

bool SignalDescriptor::read(KernelSignals signals) {
  if (fd_ < 0) return false;
  // The same number coming back means the open descriptor took the new set.
  return signalDescriptorFor(fd_, signals | signalBit(SIGWINCH)) == fd_;
}

std::optional<SignalArrival> SignalDescriptor::next() {
  if (fd_ < 0) return std::nullopt;
  signalfd_siginfo info{};
  // The descriptor is non-blocking, so with no signal pending the read fails at once.
  if (::read(fd_, &info, sizeof info) != static_cast<ssize_t>(sizeof info)) return std::nullopt;
  return SignalArrival{static_cast<int>(info.ssi_signo), static_cast<pid_t>(info.ssi_pid)};
}

}  // namespace platform
