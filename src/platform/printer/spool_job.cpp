#include "platform/printer/spool_job.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/printer/child_process.h"

namespace platform {

namespace {

constexpr std::size_t kMaxErrorText = 4096;

void setNonBlocking(int fd) {
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

}  // namespace

SpoolJob::SpoolJob(const std::string& program, const std::vector<std::string>& args, Waiter& waiter)
    : waiter_(waiter) {
  start(program, args);
}

SpoolJob::~SpoolJob() {
  closeInput();
  closePipe(errors_);
  // A child still running is left to finish on its own; it never holds the
  // game, and the system takes it over when the game has ended.
  if (!reaped_) reap();
}

void SpoolJob::start(const std::string& program, const std::vector<std::string>& args) {
  int in[2];
  int err[2];
  if (::pipe2(in, O_CLOEXEC) != 0) return cannotStart(errno);
  if (::pipe2(err, O_CLOEXEC) != 0) {
    const int error = errno;
    ::close(in[0]);
    ::close(in[1]);
    return cannotStart(error);
  }
  pid_ = startChild(program, args, {in[0], err[1]});
  const int startError = errno;
  ::close(in[0]);
  ::close(err[1]);
  input_ = in[1];
  errors_ = err[0];
  setNonBlocking(input_);
  setNonBlocking(errors_);
  if (pid_ < 0) cannotStart(startError);
}

void SpoolJob::cannotStart(int error) {
  reaped_ = true;
  fail(std::string("could not be started: ") + std::strerror(error));
}

void SpoolJob::add(std::string_view bytes) {
  if (failure_) return;
  pending_.append(bytes);
  advance();
  if (pending_.size() > kMaxPending) fail("does not take the job's bytes");
}

void SpoolJob::end() {
  complete_ = true;
  advance();
}

void SpoolJob::advance() {
  readErrorText();
  writePending();
  if (complete_ && pending_.empty()) closeInput();
  reap();
}

std::optional<std::string> SpoolJob::takeFailure() {
  if (!failure_ || failureTaken_) return std::nullopt;
  failureTaken_ = true;
  // The spooler's own first line says best what went wrong.
  const std::string firstLine = errorText_.substr(0, errorText_.find('\n'));
  return firstLine.empty() ? *failure_ : firstLine;
}

void SpoolJob::addWatches(std::vector<Waiter::Watch>& watches) const {
  if (input_ >= 0 && !pending_.empty()) watches.push_back({input_, POLLOUT});
  if (errors_ >= 0) watches.push_back({errors_, POLLIN});
}

// The pipe leaves the waiter's set before it is closed.
void SpoolJob::closePipe(int& fd) {
  if (fd < 0) return;
  waiter_.forget(fd);
  ::close(fd);
  fd = -1;
}

void SpoolJob::writePending() {
  while (input_ >= 0 && !pending_.empty()) {
    const ssize_t n = ::write(input_, pending_.data(), pending_.size());
    if (n > 0) {
      pending_.erase(0, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      return;
    } else {
      return fail(std::string("stopped reading the job: ") + std::strerror(errno));
    }
  }
}

// Keeps the start of what the child writes to its standard error and drops
// the rest, so that the child never waits on a full pipe.
void SpoolJob::readErrorText() {
  char block[512];
  while (errors_ >= 0) {
    const ssize_t n = ::read(errors_, block, sizeof block);
    if (n > 0) {
      const std::size_t room = kMaxErrorText - std::min(kMaxErrorText, errorText_.size());
      errorText_.append(block, std::min(room, static_cast<std::size_t>(n)));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      return;
    } else {
      closePipe(errors_);
    }
  }
}

void SpoolJob::reap() {
  if (reaped_) return;
  const std::optional<int> status = reapChild(pid_);
  if (!status) return;
  reaped_ = true;
  readErrorText();
  if (!endedWell(*status)) return fail(describeEnd(*status));
  // Ended well, but before it had the whole job.
  if (!complete_ || !pending_.empty()) fail(describeEnd(*status) + " before the job was complete");
}

void SpoolJob::fail(std::string what) {
  if (!failure_) failure_ = "lp " + what;
  pending_.clear();
  closeInput();
}

void SpoolJob::closeInput() {
  closePipe(input_);
}

}  // namespace platform
