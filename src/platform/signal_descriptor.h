#pragma once
// The one descriptor the program reads its signals from. The signals are
// blocked and read through signalfd, so they reach the program where it
// waits (in poll) and no handler runs. It always reads SIGWINCH (a resize
// of the terminal), and as many more as the signal watch asks for.

#include <sys/types.h>

#include <optional>

#include "platform/kernel_signals.h"

namespace platform {

// A signal read from the descriptor, and the process that sent it.
struct SignalArrival {
  int signal = 0;
  pid_t sender = 0;
};

class SignalDescriptor {
 public:
  // Blocks SIGWINCH and opens the descriptor; fd() is -1 when it cannot.
  SignalDescriptor();
  // Closes the descriptor and puts back the mask SIGWINCH had at start.
  ~SignalDescriptor();
  SignalDescriptor(const SignalDescriptor&) = delete;
  SignalDescriptor& operator=(const SignalDescriptor&) = delete;

  int fd() const { return fd_; }
  // Reads `signals` too, which the caller has blocked (an empty set: back
  // to SIGWINCH alone); false when the descriptor cannot.
  bool read(KernelSignals signals);
  // Takes the next signal that has arrived, without waiting; nothing when
  // none has.
  std::optional<SignalArrival> next();

 private:
  int fd_ = -1;
  bool unblockAtEnd_ = false;  // SIGWINCH was not blocked before
};

}  // namespace platform
