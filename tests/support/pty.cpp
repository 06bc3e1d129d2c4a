/*
 * Opens both ends of a pseudo-terminal and keeps them open for the object's life, unless
 * closeMaster ends the master early. Input goes in through the master, and type then watches the
 * slave's queue to see it arrive. The free functions work on a terminal descriptor or on settings
 * already read.
 */
#include "support/pty.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstring>

namespace support {

Pty::Pty() {
  // O_NOCTTY keeps the terminal from becoming the test program's controlling one, and O_CLOEXEC
  // keeps the descriptor out of programs it executes.
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
    ADD_FAILURE() << "no pseudo-terminal";
    return;
  }
  slaveName_ = ::ptsname(master_);
  slave_ = ::open(slaveName_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave_ < 0) ADD_FAILURE() << "cannot open " << slaveName_;
}

Pty::~Pty() {
  if (slave_ >= 0) ::close(slave_);
  closeMaster();
}

void Pty::type(std::string_view bytes) const {
  // Taken before sending, since earlier input may still be unread: with 2 bytes queued and 3
  // typed, the wait ends at 5.
  const int before = queuedBytes(slave_);
  send(bytes);
  // The line discipline moves the bytes over asynchronously; wait until the
  // slave sees them, so that tests can count what is queued.
  for (int tries = 0; tries < 1000; ++tries) {
    if (queuedBytes(slave_) >= before + static_cast<int>(bytes.size())) return;
    ::usleep(1000);
  }
}

void Pty::send(std::string_view bytes) const {
  ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

std::string Pty::output() const {
  std::string out;
  char buffer[4096];
  pollfd watch{master_, POLLIN, 0};
  // Output counts as finished after 20 ms of silence.
  while (::poll(&watch, 1, 20) == 1 && (watch.revents & POLLIN)) {
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n <= 0) break;
    out.append(buffer, static_cast<size_t>(n));
  }
  return out;
}

void Pty::closeMaster() {
  if (master_ >= 0) ::close(master_);
  // Makes a second call, such as the destructor's, do nothing.
  master_ = -1;
}

int queuedBytes(int fd) {
  int count = 0;
  return ::ioctl(fd, FIONREAD, &count) == 0 ? count : -1;
}

termios settingsOf(int fd) {
  termios settings{};
  EXPECT_EQ(::tcgetattr(fd, &settings), 0);
  return settings;
}

bool sameSettings(const termios& a, const termios& b) {
  // Compared field by field, because a memcmp of the whole structures would also compare any
  // padding.
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

}  // namespace support
