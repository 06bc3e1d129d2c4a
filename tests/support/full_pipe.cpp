#include "support/full_pipe.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace support {

FullPipe::FullPipe(std::string path) : path_(std::move(path)) {
  if (::mkfifo(path_.c_str(), 0600) != 0) return;
  // Read and write: the open does not wait for a reader, and the pipe
  // stays, with what it holds, while this descriptor does.
  fd_ = ::open(path_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) return;
  const std::string block(4096, 'x');
  ssize_t n;
  do {
    n = ::write(fd_, block.data(), block.size());
  } while (n > 0);
  if (errno != EAGAIN) {
    ::close(fd_);
    fd_ = -1;
  }
}

FullPipe::~FullPipe() {
  if (fd_ >= 0) ::close(fd_);
  ::unlink(path_.c_str());
}

}  // namespace support
