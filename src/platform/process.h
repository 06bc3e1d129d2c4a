#pragma once
// Process-wide settings and the environment.

#include <optional>
#include <string>

namespace platform {

// A write to a closed pipe fails with EPIPE instead of killing the process,
// so that each writer decides what a gone reader means; true when SIGPIPE
// was ignored already (by whoever started the program).
bool ignoreBrokenPipe();

// SIGCHLD back to its default action, so that the children the program
// starts can be waited for even where its parent ignored the signal.
void defaultChildSignal();

// The one line that reports a failed write of the standard output:
// "bulls-and-cows: write error: No space left on device\n" for ENOSPC.
std::string writeErrorLine(int error);
// Reports the failed write of standard output whose errno is `error` (0:
// none) on standard error, and gives the exit status: 1 for a run that
// would end with 0, else `status`, which says more.
int withWriteError(int error, int status);

// Opens /dev/null on any of the standard descriptors 0, 1 and 2 that is
// closed, so that no file the program opens later takes its place.
void ensureStandardDescriptors();

// Whether this process's group is the foreground group of the terminal
// open at `fd`; async-signal-safe.
bool holdsForeground(int fd);
// Whether the terminal open at `fd` can no longer tell its foreground group
// (it hung up, or is no longer the controlling terminal).
bool terminalLost(int fd);

// The value of an environment variable, when it is set.
std::optional<std::string> environmentValue(const char* name);

}  // namespace platform
