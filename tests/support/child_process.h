#pragma once
// Programs a test starts and must end: each runs in a session of its own and
// is killed when the test process dies, every wait for one has a limit, and
// a whole session can be ended at once.

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace support {

struct CommandResult {
  std::string output;   // what it wrote to standard output
  int exitStatus = -1;  // its exit status; -1 when it was ended at the limit
};

struct ChildOptions {
  std::vector<std::string> environment;  // extra NAME=value entries
  std::string directory;                 // its working folder, when not empty
  std::string log;                       // standard output and error go here, when not empty
  int descriptor3 = -1;                  // given to it as its descriptor 3, when not -1
};

// Runs a program with its arguments (no shell between) and waits for it up
// to `limit`; past that it is killed.
CommandResult runCommand(const std::vector<std::string>& args,
                         std::chrono::milliseconds limit = std::chrono::milliseconds(10000),
                         const ChildOptions& options = {});

// Starts a program in a new session and gives its process id.
pid_t startChild(const std::vector<std::string>& args, const ChildOptions& options = {});

// Reads one line (without its end) from the descriptor, waiting for it up
// to `limit`; empty when none came.
std::string readLineFrom(int fd, std::chrono::milliseconds limit);

// Asks the process to end (SIGTERM), kills it when it has not ended within
// `grace`, and reaps it.
void endChild(pid_t pid, std::chrono::milliseconds grace = std::chrono::milliseconds(2000));

// Kills every process in the sessions of `root`'s descendants (not `root`
// itself, nor this test's own session).
void killDescendantSessions(pid_t root);

}  // namespace support
