#include "platform/fd_streams.h"

#include <errno.h>
#include <limits.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace platform {

// Each piece goes out only once the descriptor has room for it, so that the
// wait happens in poll, where the watched descriptor is seen too. A piece is
// at most a pipe's atomic size, which a writable pipe takes whole.
bool writeAll(int fd, std::string_view bytes, int watchedFd,
              const std::function<void()>& onWatchedReady) {
  if (watchedFd < 0) return writeAll(fd, bytes);
  while (!bytes.empty()) {
    pollfd fds[2] = {{fd, POLLOUT, 0}, {watchedFd, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0 && errno != EINTR) return false;
    if (fds[1].revents != 0) onWatchedReady();
    if (fds[0].revents == 0) continue;
    const ssize_t n = ::write(fd, bytes.data(), std::min<size_t>(bytes.size(), PIPE_BUF));
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

FdOutput::~FdOutput() {
  flush();
}

void FdOutput::write(std::string_view bytes) {
  if (closed_) return;
  if (bytes.size() > kBuffer - used_) {
    flush();
    if (bytes.size() >= kBuffer) {
      writeOut(bytes);
      return;
    }
  }
  std::memcpy(buffer_ + used_, bytes.data(), bytes.size());
  used_ += bytes.size();
}

void FdOutput::flush() {
  if (!closed_ && used_ > 0) writeOut(std::string_view(buffer_, used_));
  used_ = 0;
}

void FdOutput::watch(int fd, std::function<void()> onReady) {
  watchedFd_ = fd;
  onWatchedReady_ = std::move(onReady);
}

bool FdOutput::writeOut(std::string_view bytes) {
  if (writeAll(fd_, bytes, watchedFd_, onWatchedReady_)) return true;
  closed_ = errno == EPIPE;
  return false;
}

std::optional<console::Byte> FdInput::readByte() {
  if (used_ == filled_) {
    if (ended_) return std::nullopt;
    if (flushFirst_ != nullptr) flushFirst_->flush();
    waitForInput();
    ssize_t n;
    do {
      n = ::read(fd_, block_, kBlock);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) {
      ended_ = true;
      return std::nullopt;
    }
    used_ = 0;
    filled_ = static_cast<size_t>(n);
  }
  return block_[used_++];
}

void FdInput::watch(int fd, std::function<void()> onReady) {
  watchedFd_ = fd;
  onWatchedReady_ = std::move(onReady);
}

// Sleeps until the input is readable (or at its end), acting on the watched
// descriptor meanwhile; a read of a pipe could otherwise block it for ever.
void FdInput::waitForInput() {
  if (watchedFd_ < 0) return;
  for (;;) {
    pollfd fds[2] = {{fd_, POLLIN, 0}, {watchedFd_, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents != 0) onWatchedReady_();
    if (fds[0].revents != 0) return;
  }
}

void FdInput::giveBack(size_t held) {
  const size_t unused = filled_ - used_ + held;
  if (unused == 0) return;
  if (::lseek(fd_, -static_cast<off_t>(unused), SEEK_CUR) >= 0) used_ = filled_;
}

}  // namespace platform
