#include "platform/streams/fd_streams.h"

#include <errno.h>
#include <limits.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "console/way_out.h"

namespace platform {

// Each piece goes out only once the descriptor has room for it, so that the
// wait happens in the waiter. A piece is at most a pipe's atomic size, which
// a writable pipe takes whole.
// A wait that would block while keys are watched (the screen is up) is
// handed back to the caller first, so that the player sees the screen as it
// is before the program sleeps; so is each wake-up by signals, which may
// have changed it (a resize).
Written writeAll(Waiter& waiter, SignalWatch* signals, int fd, std::string_view& bytes, bool keys,
                 bool mayWait) {
  if (!keys && waiter.onlySleeps()) return writeAll(fd, bytes) ? Written::all : Written::refused;
  while (!bytes.empty()) {
    const Waiter::Deadline by =
        keys && !mayWait ? Waiter::Deadline(Waiter::Clock::now()) : std::nullopt;
    const Waiter::Woken woken = waiter.wait(fd, POLLOUT, by, keys);
    // A keyboard that has hung up ends the program as it does for a read.
    if (woken == Waiter::Woken::keyboardGone) console::leaveBy(console::WayOutKind::hangUp);
    if (woken == Waiter::Woken::keys) return Written::forKeys;
    if (woken == Waiter::Woken::timeout) return Written::mustWait;
    if (woken == Waiter::Woken::signalled) {
      if (signals != nullptr) signals->serve();
      if (keys) return Written::mustWait;
      continue;
    }
    const ssize_t n = ::write(fd, bytes.data(), std::min<size_t>(bytes.size(), PIPE_BUF));
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return Written::refused;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return Written::all;
}

Written writeTriedFirst(Waiter& waiter, int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      waiter.waitLeavingSignals(fd, POLLOUT, std::nullopt);  // a hang-up: the next write says so
      continue;
    }
    if (n <= 0) return Written::refused;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return Written::all;
}

FdOutput::~FdOutput() {
  flush();
}

// A write the buffer has no room for: the buffer goes out first, then the
// bytes go into it, or straight out when they would fill it.
void FdOutput::take(std::string_view bytes) {
  flush();
  if (closed_) return;
  if (bytes.size() >= kBuffer) {
    writeOut(bytes, false);
  } else {
    write(bytes);
  }
}

// Once closed, the buffer lends no room, so every write comes to take() and
// is dropped there.
void FdOutput::flush() {
  if (!closed_) {
    const auto used = static_cast<size_t>(nextInPlace() - buffer_);
    std::string_view bytes(buffer_, used);
    if (used > 0) writeOut(bytes, false);
  }
  if (closed_) {
    lendRoom(nullptr, nullptr);
  } else {
    lendRoom(buffer_, buffer_ + kBuffer);
  }
}

// What keys stopped is moved to the front of the buffer, for the next flush.
console::ByteOutput::Flushed FdOutput::flushUnlessKeys(bool mayWait) {
  if (keyboardFd_ < 0 || closed_) {
    flush();
    return Flushed::done;
  }
  const auto used = static_cast<size_t>(nextInPlace() - buffer_);
  std::string_view bytes(buffer_, used);
  const Written written = used > 0 ? writeOut(bytes, true, mayWait) : Written::all;
  if (written == Written::forKeys || written == Written::mustWait) {
    std::memmove(buffer_, bytes.data(), bytes.size());
    lendRoom(buffer_ + bytes.size(), buffer_ + kBuffer);
    return written == Written::forKeys ? Flushed::forKeys : Flushed::mustWait;
  }
  if (closed_) {
    lendRoom(nullptr, nullptr);
  } else {
    lendRoom(buffer_, buffer_ + kBuffer);
  }
  return Flushed::done;
}

// The reader is not coming: neither the flush at exit nor a signal may wait
// for it.
void FdOutput::dropForGood() {
  closed_ = true;
  lendRoom(nullptr, nullptr);
}

// A reader that has gone ends the process, as it ends a filter.
Written FdOutput::writeOut(std::string_view& bytes, bool keys, bool mayWait) {
  const Written written = writeAll(waiter_, signals_, fd_, bytes, keys, mayWait);
  if (written != Written::refused) return written;
  const int error = errno;
  if (error_ == 0) error_ = error;
  if (error == EPIPE) dropForGood();
  if (error == EPIPE && signals_ != nullptr) signals_->endForGoneReader();
  return written;
}

std::optional<console::Byte> FdInput::readByte() {
  if (used_ == filled_) {
    if (ended_) return std::nullopt;
    // Output waits for the moment a read would wait: whoever feeds the
    // input then sees every prompt before the game waits for its answer,
    // and input that is already there (a file, lines typed ahead into a
    // pipe) costs no write of its own.
    const bool mayWait = !readNeverWaits();
    if (mayWait && flushFirst_ != nullptr && !inputReady()) flushFirst_->flush();
    // A read of a pipe could block for ever; the waiter serves signals.
    if (mayWait && !waiter_.onlySleeps()) waitForBytes();
    const ssize_t n = readBlock();
    if (n <= 0) {
      ended_ = true;
      return std::nullopt;
    }
    used_ = 0;
    filled_ = static_cast<size_t>(n);
  }
  return block_[used_++];
}

// A descriptor its opener made non-blocking has nothing yet when the read
// says EAGAIN: that is no end, and the read waits for its bytes (the flags
// are the opener's, so they stay as they are).
ssize_t FdInput::readBlock() {
  for (;;) {
    const ssize_t n = ::read(fd_, block_, kBlock);
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return n;
    waitForBytes();
  }
}

// Signals that arrive meanwhile are acted on, and the wait goes on.
void FdInput::waitForBytes() {
  while (waiter_.wait(fd_, POLLIN, std::nullopt) == Waiter::Woken::signalled) {
    if (signals_ != nullptr) signals_->serve();
  }
}

// A regular file is always ready, so neither the flush nor the waiter need
// ask the system before each read of it.
bool FdInput::readNeverWaits() {
  if (regularFile_ < 0) {
    struct stat status {};
    regularFile_ = ::fstat(fd_, &status) == 0 && S_ISREG(status.st_mode) ? 1 : 0;
  }
  return regularFile_ == 1;
}

bool FdInput::inputReady() const {
  pollfd fds[1] = {{fd_, POLLIN, 0}};
  return ::poll(fds, 1, 0) > 0;
}

void FdInput::giveBack(size_t held) {
  const size_t unused = filled_ - used_ + held;
  if (unused == 0) return;
  if (::lseek(fd_, -static_cast<off_t>(unused), SEEK_CUR) >= 0) used_ = filled_;
}

}  // namespace platform
