// A preload for the process tests: with BC_FAIL_ALLOCATION=N in the
// environment, the Nth call of malloc() in the process fails as when memory
// has run out (null, ENOMEM); every other call goes to the C library's own.
// With BC_COUNT_ALLOCATIONS=FILE, the number of calls made is written to
// FILE when the process exits normally.

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>

extern "C" void* __libc_malloc(size_t size);

namespace {

long calls = 0;
long failAt = -2;  // -2: not read yet; -1: none fails

}  // namespace

extern "C" void* malloc(size_t size) {
  if (failAt == -2) {
    const char* n = ::getenv("BC_FAIL_ALLOCATION");
    failAt = n != nullptr ? ::atol(n) : -1;
  }
  if (++calls == failAt) {
    errno = ENOMEM;
    return nullptr;
  }
  return __libc_malloc(size);
}

__attribute__((destructor)) static void countAtExit() {
  const char* file = ::getenv("BC_COUNT_ALLOCATIONS");
  if (file == nullptr) return;
  const int fd = ::open(file, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return;
  char text[32];
  const int length = std::snprintf(text, sizeof text, "%ld\n", calls);
  if (length > 0) [[maybe_unused]]
    const ssize_t written = ::write(fd, text, static_cast<size_t>(length));
  ::close(fd);
}
