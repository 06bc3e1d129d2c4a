#pragma once
// Every wait of the program sleeps here, in one poll() set: the descriptor
// waited for, the signal descriptor (its signals are acted on as they come)
// and, while a wait for something else cares about keys, the terminal.
// Before it blocks, the waiter presents the frame the player should see
// meanwhile: that is its one hook, and it is never run again from inside
// itself (a frame whose own write waits for the terminal to take it).
//
//   waiter.setSignals(signals.fd(), [&] { takeSignals(); });
//   waiter.setPresent([&] { renderer.present(); });
//   if (waiter.wait(fd, POLLIN, std::nullopt) != Waiter::Woken::timeout) read(fd, ...);

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

namespace platform {

class Waiter {
 public:
  using Clock = std::chrono::steady_clock;
  using Deadline = std::optional<Clock::time_point>;  // none: no limit
  enum class Woken {
    ready,    // the descriptor has the events asked for
    hungUp,   // the descriptor has hung up or failed: the next call on it tells how
    timeout,  // the deadline passed
    givenUp,  // keys typed meanwhile gave the wait up
  };

  // The descriptor readable when signals have arrived, and what acts on
  // them; -1 for none.
  void setSignals(int fd, std::function<void()> act);
  // Runs before each wait that blocks.
  void setPresent(std::function<void()> present) { present_ = std::move(present); }
  bool presentsFrames() const { return static_cast<bool>(present_); }
  // The terminal, watched for keys by a wait for another descriptor that
  // asks for them.
  void setTerminal(int fd) { terminal_ = fd; }

  // Sleeps until `fd` has `events` (or hangs up), or the deadline; a
  // descriptor of -1 only sleeps. When `onKeys` is given, keys typed on the
  // terminal meanwhile run it, and true gives the wait up.
  Woken wait(int fd, short events, Deadline deadline, const std::function<bool()>& onKeys = {});
  // Sleeps until new bytes arrive on `fd`, edge-triggered: bytes already
  // queued do not end it. It also returns after acting on signals, or when
  // `arrivedAlready` says bytes came while the watch was being set up, or
  // at the deadline; the caller looks at its queue again.
  void waitForArrival(int fd, Deadline deadline, const std::function<bool()>& arrivedAlready);
  // While one lives, no wait presents a frame: for the frame's own write,
  // however it was presented.
  class FrameWrite {
   public:
    explicit FrameWrite(Waiter& waiter)
        : waiter_(waiter), was_(std::exchange(waiter.presenting_, true)) {}
    ~FrameWrite() { waiter_.presenting_ = was_; }
    FrameWrite(const FrameWrite&) = delete;
    FrameWrite& operator=(const FrameWrite&) = delete;

   private:
    Waiter& waiter_;
    bool was_;
  };

  // Whether a wait would only sleep: no signals to act on and no frame to
  // present, so that a plain blocking call does just as well.
  bool onlySleeps() const { return signals_ < 0 && !present_; }
  // Milliseconds left until `deadline`, for poll(): -1 without one.
  static int timeoutFor(Deadline deadline);

 private:
  void presentFrame();

  int signals_ = -1;
  std::function<void()> act_;
  std::function<void()> present_;
  bool presenting_ = false;
  int terminal_ = -1;
};

}  // namespace platform
