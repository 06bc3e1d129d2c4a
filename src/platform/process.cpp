/*
 * Wraps the system calls for process-wide state: signal actions, standard descriptors, the
 * environment and the terminal's foreground group. Nothing is kept between calls.
 */
#include "platform/process.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>

#include "platform/write_all.h"

namespace platform {

bool ignoreBrokenPipe() {
  struct sigaction ignore {};
  struct sigaction before {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  // The call that installs the new action also hands back the old one; a failed call gives false
  // too.
  return sigaction(SIGPIPE, &ignore, &before) == 0 && before.sa_handler == SIG_IGN;
}

void defaultChildSignal() {
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  sigaction(SIGCHLD, &standard, nullptr);
}

std::string writeErrorLine(int error) {
  return std::string("bulls-and-cows: write error: ") + strerror(error) + "\n";
}

int withWriteError(int error, int status) {
  if (error == 0) return status;
  writeAll(STDERR_FILENO, writeErrorLine(error));
  // A status of 0 becomes 1, while 2 stays 2.
  return status == 0 ? 1 : status;
}

void ensureStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    // open takes the lowest free number, normally `fd` itself as the loop climbs; closing it then
    // would undo the repair.
    if (opened >= 0 && opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
}

std::optional<std::string> environmentValue(const char* name) {
  const char* value = getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

bool holdsForeground(int fd) {
  // A failed tcgetpgrp gives -1, which matches no group, so the answer is false.
  return ::tcgetpgrp(fd) == ::getpgrp();
}

bool terminalLost(int fd) {
  return ::tcgetpgrp(fd) < 0;
}

}  // namespace platform
