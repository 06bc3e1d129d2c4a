#include "platform/fd_streams.h"

#include <errno.h>
#include <unistd.h>

#include <cstring>

namespace platform {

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
  if (failed_) return;
  if (bytes.size() > kBuffer - used_) {
    flush();
    if (bytes.size() >= kBuffer) {
      if (!writeAll(fd_, bytes)) failed_ = true;
      return;
    }
  }
  std::memcpy(buffer_ + used_, bytes.data(), bytes.size());
  used_ += bytes.size();
}

void FdOutput::flush() {
  if (!failed_ && used_ > 0 && !writeAll(fd_, std::string_view(buffer_, used_))) failed_ = true;
  used_ = 0;
}

std::optional<console::Byte> FdInput::readByte() {
  if (used_ == filled_) {
    if (ended_) return std::nullopt;
    if (flushFirst_ != nullptr) flushFirst_->flush();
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

void FdInput::giveBack() {
  const size_t unused = filled_ - used_;
  if (unused == 0) return;
  if (::lseek(fd_, -static_cast<off_t>(unused), SEEK_CUR) >= 0) used_ = filled_;
}

}  // namespace platform
