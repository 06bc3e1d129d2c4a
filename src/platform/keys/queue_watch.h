#pragma once
// The watch of the terminal's input queue for the final key wait: it returns
// when a key arrives, without reading it, so that the key stays queued for
// the shell. Bytes queued before the watch began do not end it.

#include "platform/waiter.h"

namespace platform {

class QueueWatch {
 public:
  // Watches the terminal open at `fd`, sleeping in `waiter`.
  QueueWatch(int fd, Waiter& waiter) : fd_(fd), waiter_(waiter) {}

  enum class Seen { newKey, limit, hungUp };
  // Returns when bytes arrive on an empty queue or the queue grows, or at
  // `end`; or when the terminal hangs up.
  Seen waitForNewKey(Waiter::Deadline end);

 private:
  int queuedBytes() const;

  int fd_;
  Waiter& waiter_;
};

}  // namespace platform
