#pragma once
// The watch of the terminal's input queue for the final key wait: it returns
// when a key arrives, without reading it, so that the key stays queued for
// the shell. Bytes queued before the watch began do not end it.

#include "platform/waiter.h"

namespace platform {

class QueueWatch {
 public:
  // Watches the terminal open at `fd`, sleeping in `waiter`, from now on:
  // the bytes queued now are the baseline.
  QueueWatch(int fd, Waiter& waiter) : fd_(fd), waiter_(waiter), baseline_(queuedBytes()) {}

  enum class Seen { newKey, limit, hungUp, signalled };
  // Returns when bytes arrive on an empty queue or the queue grows past the
  // baseline, or at `end`; or when the terminal hangs up, or when signals
  // arrive (the caller acts on them, and the watch goes on from where it was
  // at the next call).
  Seen next(Waiter::Deadline end);

 private:
  int queuedBytes() const;

  int fd_;
  Waiter& waiter_;
  int baseline_;
};

}  // namespace platform
