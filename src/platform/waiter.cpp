#include "platform/waiter.h"

#include <errno.h>
#include <poll.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <algorithm>

namespace platform {
namespace {

// A descriptor no wait asks for: the set reports at most one hang-up of it,
// then nothing until a wait arms it again.
constexpr std::uint32_t kDisarmed = EPOLLONESHOT;
constexpr std::uint32_t kHangUp = EPOLLHUP | EPOLLERR;
// How often the wait for an arrival looks again where the set cannot watch
// the descriptor: poll() cannot tell that more bytes joined a queue.
constexpr auto kRecheck = std::chrono::milliseconds(10);
constexpr int kMostEvents = 8;

std::uint32_t epollEvents(short events) {
  std::uint32_t out = 0;
  if ((events & POLLIN) != 0) out |= EPOLLIN;
  if ((events & POLLOUT) != 0) out |= EPOLLOUT;
  return out;
}

const Waiter::Watch* watchOf(std::span<const Waiter::Watch> watches, int fd) {
  const auto found = std::find_if(watches.begin(), watches.end(),
                                  [fd](const Waiter::Watch& watch) { return watch.fd == fd; });
  return found == watches.end() ? nullptr : &*found;
}

}  // namespace

Waiter::Waiter() : set_(::epoll_create1(EPOLL_CLOEXEC)) {}

Waiter::~Waiter() {
  if (set_ >= 0) ::close(set_);
}

int Waiter::timeoutFor(Deadline deadline) {
  if (!deadline) return -1;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, 1 << 30));
}

Waiter::Woken Waiter::wait(int fd, short events, Deadline deadline, bool keys) {
  const Watch watch{fd, events};
  const std::span<const Watch> watches(&watch, fd >= 0 ? 1 : 0);
  return sleep(watches, deadline, keys && terminal_ >= 0 && terminal_ != fd, true);
}

Waiter::Woken Waiter::waitLeavingSignals(int fd, short events, Deadline deadline) {
  const Watch watch{fd, events};
  return sleep(std::span<const Watch>(&watch, fd >= 0 ? 1 : 0), deadline, false, false);
}

Waiter::Woken Waiter::waitForAny(std::span<const Watch> watches, Deadline deadline) {
  return sleep(watches, deadline, false, false);
}

// One epoll_wait a wait, however long.
Waiter::Woken Waiter::sleep(std::span<const Watch> watches, Deadline deadline, bool keys,
                            bool signals) {
  for (;;) {
    if (const auto woken = armAll(watches, keys, signals)) return *woken;
    const int timeout = timeoutFor(deadline);
    epoll_event ready[kMostEvents];
    const int n =
        set_ >= 0 ? ::epoll_wait(set_, ready, kMostEvents, timeout) : ::poll(nullptr, 0, timeout);
    if (n < 0 && errno != EINTR) return Woken::hungUp;
    if (n == 0) return Woken::timeout;
    bool signalled = false;
    std::optional<Woken> typed;
    std::optional<Woken> woken;
    for (int i = 0; i < n; ++i) {
      const int fd = ready[i].data.fd;
      if (fd == signalFd()) signalled = true;
      if (fd == terminal_ && keys) {
        typed = (ready[i].events & kHangUp) != 0 ? Woken::keyboardGone : Woken::keys;
      }
      const Watch* watch = watchOf(watches, fd);
      if (watch == nullptr) continue;
      if ((ready[i].events & kHangUp) != 0) {
        woken = Woken::hungUp;
      } else if ((ready[i].events & epollEvents(watch->events)) != 0 && !woken) {
        woken = Woken::ready;
      }
    }
    // Signals come first, as they did before the descriptor was ready: a
    // break sent to the whole job ends the game before the write that its
    // gone reader refuses. The keys come before the descriptor too.
    if (signalled) return Woken::signalled;
    if (typed) return *typed;
    if (woken) return *woken;
  }
}

// The terminal is armed edge-triggered afresh, and the readiness that gives
// at once (the bytes queued already) is taken by a first look that does not
// block, so that only bytes arriving after it end the wait.
bool Waiter::waitForArrival(int fd, Deadline deadline, const std::function<bool()>& arrivedAlready,
                            bool signals) {
  const Watch watch{fd, POLLIN};
  const std::span<const Watch> watches(&watch, 1);
  if (arm(fd, EPOLLIN | EPOLLET, true) != Armed::ready) {
    const auto recheck = Clock::now() + kRecheck;
    return sleep({}, deadline ? std::min(*deadline, recheck) : recheck, false, signals) ==
           Woken::signalled;
  }
  armRest(watches, false, signals);
  epoll_event ready[kMostEvents];
  const auto look = [&](int timeout) {
    const int n = ::epoll_wait(set_, ready, kMostEvents, timeout);
    bool signalled = false;
    for (int i = 0; i < n; ++i) signalled = signalled || ready[i].data.fd == signalFd();
    return signalled;
  };
  if (look(0)) return true;
  if (arrivedAlready()) return false;
  return look(timeoutFor(deadline));
}

void Waiter::forget(int fd) {
  const auto found = std::find_if(entries_.begin(), entries_.end(),
                                  [fd](const Entry& entry) { return entry.fd == fd; });
  if (found == entries_.end()) return;
  if (!found->refused) ::epoll_ctl(set_, EPOLL_CTL_DEL, fd, nullptr);
  entries_.erase(found);
}

// Ready at once when the set refuses one of `watches`, as poll() would
// find it; hung up when one is no open descriptor.
std::optional<Waiter::Woken> Waiter::armAll(std::span<const Watch> watches, bool keys,
                                            bool signals) {
  bool refused = false;
  for (const Watch& watch : watches) {
    const Armed armed = arm(watch.fd, epollEvents(watch.events));
    if (armed == Armed::failed) return Woken::hungUp;
    refused = refused || armed == Armed::refused;
  }
  if (keys) arm(terminal_, EPOLLIN);
  armRest(watches, keys, signals);
  if (refused) return Woken::ready;
  return std::nullopt;
}

// The signal descriptor is watched where the wait watches signals; every
// other descriptor of the set is disarmed, so that it cannot end this wait.
void Waiter::armRest(std::span<const Watch> watches, bool keys, bool signals) {
  if (signalFd() >= 0) arm(signalFd(), signals ? EPOLLIN : kDisarmed);
  for (Entry& entry : entries_) {
    if (entry.refused || entry.events == kDisarmed || entry.fd == signalFd()) continue;
    if (watchOf(watches, entry.fd) != nullptr || (keys && entry.fd == terminal_)) continue;
    epoll_event event{};
    event.events = kDisarmed;
    event.data.fd = entry.fd;
    ::epoll_ctl(set_, EPOLL_CTL_MOD, entry.fd, &event);
    entry.events = kDisarmed;
  }
}

Waiter::Armed Waiter::arm(int fd, std::uint32_t events, bool again) {
  if (set_ < 0) return Armed::refused;
  Entry* entry = find(fd);
  if (entry != nullptr && entry->refused) return Armed::refused;
  if (entry != nullptr && entry->events == events && !again) return Armed::ready;
  // Room for a new entry is made before the set changes, so that a failed
  // allocation cannot leave a descriptor in the set that the entries lack
  // (every later wait on it would then fail as if it were closed).
  if (entry == nullptr) entries_.reserve(entries_.size() + 1);
  epoll_event event{};
  event.events = events;
  event.data.fd = fd;
  if (::epoll_ctl(set_, entry != nullptr ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, fd, &event) == 0) {
    if (entry != nullptr) {
      entry->events = events;
    } else {
      entries_.push_back({fd, events, false});
    }
    return Armed::ready;
  }
  if (entry != nullptr && errno == ENOENT) {
    // Closed without forget() and opened again: a new descriptor.
    forget(fd);
    return arm(fd, events);
  }
  if (errno != EPERM) return Armed::failed;
  entries_.push_back({fd, 0, true});
  return Armed::refused;
}

Waiter::Entry* Waiter::find(int fd) {
  for (Entry& entry : entries_) {
    if (entry.fd == fd) return &entry;
  }
  return nullptr;
}

}  // namespace platform
