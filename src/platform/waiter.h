#pragma once
// Every wait of the program sleeps here, in one epoll set kept for the
// program's life: the signal descriptor, the terminal and each descriptor
// waited for. A descriptor joins the set at its first wait and stays, armed
// only for the events of the wait under way, so that it never wakes a wait
// for something else; it leaves before it is closed (forget()). A
// descriptor the set refuses (a regular file, /dev/null, /dev/zero,
// /dev/full: the kernel cannot watch them) is always ready, as poll()
// reports it.
//
// The waiter only waits: what the player should see meanwhile is presented
// by the caller before it waits (the terminal session's tick), and it reads
// nothing. A wait watches the signal descriptor too and says when signals
// have arrived; its caller acts on them (SignalWatch::serve()) and waits
// again. The waits that leave signals alone (the fence, a frame's own write,
// the printer's) leave them for the next wait that watches them.
//
//   waiter.watchSignals(signals.fd());
//   if (waiter.wait(fd, POLLIN, std::nullopt) == Waiter::Woken::signalled) signals.serve();

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace platform {

class Waiter {
 public:
  using Clock = std::chrono::steady_clock;
  using Deadline = std::optional<Clock::time_point>;  // none: no limit
  enum class Woken {
    ready,         // the descriptor has the events asked for
    hungUp,        // the descriptor has hung up or failed: the next call on it tells how
    timeout,       // the deadline passed
    keys,          // keys were typed on the terminal, where the wait watched it
    keyboardGone,  // the terminal the wait watched for keys has hung up
    signalled,     // signals have arrived, and are still to be acted on
  };
  // A descriptor and the poll() events waited for on it (POLLIN, POLLOUT).
  struct Watch {
    int fd;
    short events;
  };

  Waiter();
  ~Waiter();
  Waiter(const Waiter&) = delete;
  Waiter& operator=(const Waiter&) = delete;

  // The descriptor readable when signals have arrived, watched by every
  // wait but those that leave signals alone; -1 for none.
  void watchSignals(int fd) { signalFd_ = fd; }
  // The terminal, watched for keys by a wait for another descriptor that
  // asks for them.
  void setTerminal(int fd) { terminal_ = fd; }

  // Sleeps until `fd` has `events` (or hangs up), or the deadline, or
  // signals arrive; a descriptor of -1 only sleeps. With `keys`, keys typed
  // on the terminal meanwhile end it too.
  Woken wait(int fd, short events, Deadline deadline, bool keys = false);
  // wait() that leaves signals alone: never signalled.
  Woken waitLeavingSignals(int fd, short events, Deadline deadline);
  // Sleeps until one of `watches` is ready or hangs up, or the deadline;
  // it leaves signals alone.
  Woken waitForAny(std::span<const Watch> watches, Deadline deadline);
  // Sleeps until new bytes arrive on `fd`, edge-triggered: bytes already
  // queued do not end it. It also returns when signals arrive, where
  // `signals` says it watches them (true), or when `arrivedAlready` says
  // bytes came while the watch was being set up, or at the deadline; the
  // caller looks at its queue again.
  bool waitForArrival(int fd, Deadline deadline, const std::function<bool()>& arrivedAlready,
                      bool signals);
  // Takes `fd` out of the set; before it is closed, since the set would
  // otherwise keep watching what it stood for.
  void forget(int fd);

  // Whether the waiter's own set could be made; without it every wait
  // still works, but a terminal is not to be used.
  bool hasSet() const { return set_ >= 0; }
  // Whether a wait would only sleep: no signals to act on, so that a plain
  // blocking call does just as well.
  bool onlySleeps() const { return signalFd() < 0; }
  // Milliseconds left until `deadline`: -1 without one.
  static int timeoutFor(Deadline deadline);

 private:
  enum class Armed { ready, refused, failed };
  struct Entry {
    int fd;
    std::uint32_t events;  // what the set watches it for now
    bool refused;          // the set cannot watch it: always ready
  };

  Woken sleep(std::span<const Watch> watches, Deadline deadline, bool keys, bool signals);
  std::optional<Woken> armAll(std::span<const Watch> watches, bool keys, bool signals);
  Armed arm(int fd, std::uint32_t events, bool again = false);
  void armRest(std::span<const Watch> watches, bool keys, bool signals);
  Entry* find(int fd);
  int signalFd() const { return signalFd_; }

  int set_ = -1;
  std::vector<Entry> entries_;
  int signalFd_ = -1;
  int terminal_ = -1;
};

}  // namespace platform
