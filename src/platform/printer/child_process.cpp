#include "platform/printer/child_process.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

extern char** environ;

namespace platform {

namespace {

constexpr const char* kDefaultPath = "/usr/local/bin:/usr/bin:/bin";

bool isExecutableFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

// The attributes of a child: a session of its own, so that it is in a process
// group of its own and has no controlling terminal (it can neither get the
// terminal's keys and signals nor write to it, not even a password prompt),
// an empty signal mask and the default action for every signal.
bool setAttributes(posix_spawnattr_t& attributes) {
  sigset_t none;
  sigset_t all;
  sigemptyset(&none);
  sigfillset(&all);
  return posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK |
                                                   POSIX_SPAWN_SETSIGDEF) == 0 &&
         posix_spawnattr_setsigmask(&attributes, &none) == 0 &&
         posix_spawnattr_setsigdefault(&attributes, &all) == 0;
}

bool setDescriptors(posix_spawn_file_actions_t& actions, ChildDescriptors descriptors) {
  return posix_spawn_file_actions_adddup2(&actions, descriptors.input, 0) == 0 &&
         posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0) == 0 &&
         posix_spawn_file_actions_adddup2(&actions, descriptors.error, 2) == 0;
}

}  // namespace

std::optional<std::string> findOnPath(std::string_view name) {
  const char* value = ::getenv("PATH");
  const std::string_view path = value != nullptr ? value : kDefaultPath;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = std::min(path.find(':', start), path.size());
    std::string folder(path.substr(start, end - start));
    if (folder.empty()) folder = ".";  // an empty entry is the current folder
    const std::string candidate = folder + "/" + std::string(name);
    if (isExecutableFile(candidate)) return candidate;
    if (end == path.size()) return std::nullopt;
    start = end + 1;
  }
}

int startChild(const std::string& path, const std::vector<std::string>& args,
               ChildDescriptors descriptors) {
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_t actions;
  posix_spawnattr_init(&attributes);
  posix_spawn_file_actions_init(&actions);
  pid_t pid = -1;
  int result = EINVAL;
  if (setAttributes(attributes) && setDescriptors(actions, descriptors)) {
    result = ::posix_spawn(&pid, path.c_str(), &actions, &attributes, argv.data(), environ);
  }
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (result != 0) {
    errno = result;
    return -1;
  }
  return pid;
}

std::optional<int> reapChild(int pid) {
  int status = 0;
  pid_t ended;
  do {
    ended = ::waitpid(pid, &status, WNOHANG);
  } while (ended < 0 && errno == EINTR);
  if (ended == 0) return std::nullopt;
  // Reaped already by the system, where SIGCHLD is ignored: its status is
  // lost, and it counts as ended well, so that only what the job itself
  // showed (a pipe it closed early) can fail it.
  if (ended < 0) return W_EXITCODE(0, 0);
  return status;
}

bool endedWell(int waitStatus) {
  return WIFEXITED(waitStatus) && WEXITSTATUS(waitStatus) == 0;
}

std::string describeEnd(int waitStatus) {
  if (WIFSIGNALED(waitStatus)) {
    return "was killed by signal " + std::to_string(WTERMSIG(waitStatus));
  }
  return "ended with status " + std::to_string(WEXITSTATUS(waitStatus));
}

}  // namespace platform
