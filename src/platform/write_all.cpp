#include "platform/write_all.h"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

namespace platform {

// A descriptor its opener made non-blocking (a parent that shares it) is
// waited for here; its flags are the parent's, so they stay as they are.
bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd fds[1] = {{fd, POLLOUT, 0}};
      ::poll(fds, 1, -1);
      continue;
    }
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace platform
