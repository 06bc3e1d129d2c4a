#pragma once
// Programs that the game starts beside itself: found on the PATH, started
// without a shell, and reaped without waiting for them.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The full path of the program `name` in one of the folders of PATH (the
// system's default folders when PATH is unset), if an executable file is there.
std::optional<std::string> findOnPath(std::string_view name);

// The descriptors a child gets as its standard input and standard error;
// its standard output is /dev/null.
struct ChildDescriptors {
  int input = -1;
  int error = -1;
};

// Starts the program at `path` with `args` (args[0] included) in a session
// of its own, away from the terminal, so that keys like Ctrl-C never reach
// it and it never writes on the game's screen; with no signal blocked and
// every signal at its default action, whatever the game has set for itself. The child's process id,
// or -1 with errno set.
int startChild(const std::string& path, const std::vector<std::string>& args,
               ChildDescriptors descriptors);

// The wait status of the child when it has ended (it is then reaped), that
// of a normal end when the system reaped it already; nothing while it runs.
// Never waits.
std::optional<int> reapChild(int pid);

// Whether a wait status is a normal end with status 0.
bool endedWell(int waitStatus);
// "ended with status 1", "was killed by signal 9": for messages.
std::string describeEnd(int waitStatus);

}  // namespace platform
