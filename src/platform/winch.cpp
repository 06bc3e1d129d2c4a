/*
 * Turns resize signals into a readable descriptor: the signal is blocked before signalfd() opens,
 * take() drains what is pending, and the descriptor is closed before the signal is unblocked.
 */
#include "platform/winch.h"

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace platform {

WinchWatch::WinchWatch() {
  sigset_t winch;
  sigset_t before;
  sigemptyset(&winch);
  sigaddset(&winch, SIGWINCH);
  if (::sigprocmask(SIG_BLOCK, &winch, &before) != 0) return;
  // Zero means the signal was not blocked; a mask that already blocked it is left so.
  unblockAtEnd_ = sigismember(&before, SIGWINCH) == 0;
  fd_ = ::signalfd(-1, &winch, SFD_NONBLOCK | SFD_CLOEXEC);
}

WinchWatch::~WinchWatch() {
  if (fd_ >= 0) ::close(fd_);
  if (!unblockAtEnd_) return;
  sigset_t winch;
  sigemptyset(&winch);
  sigaddset(&winch, SIGWINCH);
  ::sigprocmask(SIG_UNBLOCK, &winch, nullptr);
}

bool WinchWatch::take() {
  if (fd_ < 0) return false;
  signalfd_siginfo info;
  bool resized = false;
  while (::read(fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) resized = true;
  return resized;
}

}  // namespace platform
