// odd_parent [--nonblocking FD]... [--ignore SIGNAL]... COMMAND [ARG...]:
// runs COMMAND with the odd state a parent can leave it: descriptors made
// non-blocking (their open file shared with the parent) and signals ignored.

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool setNonBlocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

bool ignore(int signal) {
  struct sigaction action {};
  action.sa_handler = SIG_IGN;
  sigemptyset(&action.sa_mask);
  return ::sigaction(signal, &action, nullptr) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  int next = 1;
  for (; next + 1 < argc; next += 2) {
    const int number = std::atoi(argv[next + 1]);
    bool done = false;
    if (std::strcmp(argv[next], "--nonblocking") == 0) {
      done = setNonBlocking(number);
    } else if (std::strcmp(argv[next], "--ignore") == 0) {
      done = ignore(number);
    } else {
      break;
    }
    if (!done) {
      std::perror(argv[next]);
      return 2;
    }
  }
  if (next >= argc) {
    std::fputs("usage: odd_parent [--nonblocking FD]... [--ignore SIGNAL]... COMMAND...\n", stderr);
    return 2;
  }
  ::execvp(argv[next], argv + next);
  std::perror(argv[next]);
  return 127;
}
