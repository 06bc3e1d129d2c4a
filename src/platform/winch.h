#pragma once
// Resizes of the terminal (SIGWINCH) as a descriptor to poll: the signal is
// blocked and read through signalfd, so no handler runs and nothing is shared
// with one.

namespace platform {

class WinchWatch {
 public:
  // Blocks SIGWINCH and opens the descriptor; fd() is -1 when it cannot.
  WinchWatch();
  // Closes the descriptor and puts back the signal mask found at start.
  ~WinchWatch();
  WinchWatch(const WinchWatch&) = delete;
  WinchWatch& operator=(const WinchWatch&) = delete;

  int fd() const { return fd_; }
  // Whether the terminal was resized since the last call; never waits.
  bool take();

 private:
  int fd_ = -1;
  bool unblockAtEnd_ = false;  // the signal was not blocked before
};

}  // namespace platform
