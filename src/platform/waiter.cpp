#include "platform/waiter.h"

#include <errno.h>
#include <poll.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <algorithm>

namespace platform {
namespace {

constexpr short kHangUp = POLLHUP | POLLERR | POLLNVAL;
// How often the wait for an arrival looks again, should the kernel refuse
// an epoll set: poll() cannot tell that more bytes joined a queue.
constexpr auto kRecheck = std::chrono::milliseconds(10);
constexpr int kMostEvents = 4;

}  // namespace

void Waiter::setSignals(int fd, std::function<void()> act) {
  signals_ = fd;
  act_ = std::move(act);
}

int Waiter::timeoutFor(Deadline deadline) {
  if (!deadline) return -1;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, 1 << 30));
}

// The first look does not block, so a descriptor that is ready already
// costs no frame.
Waiter::Woken Waiter::wait(int fd, short events, Deadline deadline,
                           const std::function<bool()>& onKeys) {
  const bool keys = onKeys && terminal_ >= 0 && terminal_ != fd;
  for (bool first = true;; first = false) {
    pollfd fds[3] = {{fd, events, 0}, {keys ? terminal_ : -1, POLLIN, 0}, {signals_, POLLIN, 0}};
    int timeout = 0;
    if (!first) {
      timeout = timeoutFor(deadline);
      if (timeout == 0) return Woken::timeout;
      presentFrame();
    }
    const int ready = ::poll(fds, 3, timeout);
    if (ready < 0 && errno != EINTR) return Woken::hungUp;
    if (ready <= 0) continue;
    if (fds[2].revents != 0) act_();
    if (fds[1].revents != 0 && onKeys()) return Woken::givenUp;
    if (fds[0].revents & kHangUp) return Woken::hungUp;
    if (fds[0].revents & events) return Woken::ready;
  }
}

void Waiter::waitForArrival(int fd, Deadline deadline,
                            const std::function<bool()>& arrivedAlready) {
  const int set = ::epoll_create1(EPOLL_CLOEXEC);
  if (set < 0) {
    const auto recheck = Clock::now() + kRecheck;
    wait(-1, 0, deadline ? std::min(*deadline, recheck) : recheck);
    return;
  }
  epoll_event event{};
  event.events = EPOLLIN | EPOLLET;
  event.data.fd = fd;
  ::epoll_ctl(set, EPOLL_CTL_ADD, fd, &event);
  if (signals_ >= 0) {
    event.events = EPOLLIN;
    event.data.fd = signals_;
    ::epoll_ctl(set, EPOLL_CTL_ADD, signals_, &event);
  }
  // The first, immediate wait takes the readiness that is there already.
  epoll_event ready[kMostEvents];
  const auto serve = [&](int n) {
    for (int i = 0; i < n; ++i) {
      if (ready[i].data.fd == signals_) act_();
    }
    return n >= 0;
  };
  if (serve(::epoll_wait(set, ready, kMostEvents, 0)) && !arrivedAlready()) {
    presentFrame();
    serve(::epoll_wait(set, ready, kMostEvents, timeoutFor(deadline)));
  }
  ::close(set);
}

void Waiter::presentFrame() {
  if (!present_ || presenting_) return;
  const FrameWrite frame(*this);
  present_();
}

}  // namespace platform
