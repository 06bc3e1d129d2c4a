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
// by the caller before it waits (the terminal session's tick). Signals are
// acted on where the program waits, by the signal service it is given; a
// wait inside that action acts on no further signal. A wait that is asked to
// returns once it has acted on a signal, so that its caller can present the
// frame again (a resize) before it waits on.
//
//   waiter.serveSignals(&signals);
//   if (waiter.wait(fd, POLLIN, std::nullopt) != Waiter::Woken::timeout) read(fd, ...);

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace platform {

// What acts on the signals that have arrived (the machine's signal watch).
class SignalService {
 public:
  virtual ~SignalService() = default;
  // The descriptor readable when signals have arrived; -1 for none.
  virtual int fd() const = 0;
  // Acts on every signal that has arrived; may not return.
  virtual void serve() = 0;
};

class Waiter {
 public:
  using Clock = std::chrono::steady_clock;
  using Deadline = std::optional<Clock::time_point>;  // none: no limit
  enum class Woken {
    ready,      // the descriptor has the events asked for
    hungUp,     // the descriptor has hung up or failed: the next call on it tells how
    timeout,    // the deadline passed
    givenUp,    // keys typed meanwhile gave the wait up
    signalled,  // signals were acted on (only where the wait was asked to return then)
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

  // What acts on signals where the program waits; null for nothing.
  void serveSignals(SignalService* signals) { signals_ = signals; }
  // The terminal, watched for keys by a wait for another descriptor that
  // asks for them.
  void setTerminal(int fd) { terminal_ = fd; }

  // Sleeps until `fd` has `events` (or hangs up), or the deadline; a
  // descriptor of -1 only sleeps. When `onKeys` is given, keys typed on the
  // terminal meanwhile run it, and true gives the wait up.
  Woken wait(int fd, short events, Deadline deadline, const std::function<bool()>& onKeys = {});
  // wait() for `fd` alone, which also returns once it has acted on signals.
  Woken waitOrSignal(int fd, short events, Deadline deadline);
  // Sleeps until one of `watches` is ready or hangs up, or the deadline.
  Woken waitForAny(std::span<const Watch> watches, Deadline deadline);
  // Sleeps until new bytes arrive on `fd`, edge-triggered: bytes already
  // queued do not end it. It also returns after acting on signals (true),
  // or when `arrivedAlready` says bytes came while the watch was being set
  // up, or at the deadline; the caller looks at its queue again.
  bool waitForArrival(int fd, Deadline deadline, const std::function<bool()>& arrivedAlready);
  // Acts on the signals that have arrived, without waiting; nothing inside
  // the action for one.
  void takeSignals();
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

  Woken sleep(std::span<const Watch> watches, Deadline deadline,
              const std::function<bool()>* onKeys, bool returnOnSignal = false);
  std::optional<Woken> armAll(std::span<const Watch> watches, bool keys);
  Armed arm(int fd, std::uint32_t events, bool again = false);
  void armRest(std::span<const Watch> watches, bool keys);
  Entry* find(int fd);
  int signalFd() const { return signals_ != nullptr ? signals_->fd() : -1; }

  int set_ = -1;
  std::vector<Entry> entries_;
  SignalService* signals_ = nullptr;
  bool serving_ = false;  // acting on a signal
  int terminal_ = -1;
};

}  // namespace platform
