#include "support/child_process.h"

#include "support/deadline.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <thread>

namespace support {

namespace {

// The child's side of a start: a session of its own, its folder, its
// environment and its standard streams, then the program.
[[noreturn]] void execChild(const std::vector<std::string>& args, const ChildOptions& options,
                            int output) {
  ::setsid();
  // Killed with the test, even when the test itself is killed at its time
  // limit and no destructor runs.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  ::signal(SIGPIPE, SIG_DFL);
  if (!options.directory.empty() && ::chdir(options.directory.c_str()) != 0) ::_exit(126);
  for (const std::string& entry : options.environment) ::putenv(::strdup(entry.c_str()));
  const int null = ::open("/dev/null", O_RDWR);
  const int log =
      options.log.empty() ? null : ::open(options.log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  ::dup2(null, 0);
  ::dup2(output >= 0 ? output : log, 1);
  ::dup2(log, 2);
  if (options.descriptor3 >= 0) ::dup2(options.descriptor3, 3);
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  ::execvp(argv[0], argv.data());
  ::_exit(127);
}

// Reaps the child if it ends before `deadline`; gives its wait status, or
// -1 when it is still running.
int reapBy(pid_t pid, Clock::time_point deadline) {
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) return status;
    if (done < 0 && errno != EINTR) return 0;
    if (Clock::now() >= deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// Reads the pipe to its end or to the deadline.
std::string readUntil(int fd, Clock::time_point deadline) {
  std::string text;
  char buffer[4096];
  for (;;) {
    if (!readableBy(fd, deadline)) return text;
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) return text;
    text.append(buffer, static_cast<size_t>(n));
  }
}

struct ProcessInfo {
  pid_t parent = 0;
  pid_t session = 0;
};

// The process's /proc/<pid>/stat, read with one read(): a process that ends
// meanwhile gives an empty text rather than an error.
std::string statLine(pid_t pid) {
  const int fd = ::open(("/proc/" + std::to_string(pid) + "/stat").c_str(), O_RDONLY);
  if (fd < 0) return {};
  char buffer[1024];
  const ssize_t n = ::read(fd, buffer, sizeof buffer);
  ::close(fd);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

// Every process's parent and session, from /proc/<pid>/stat; the name in
// parentheses may hold blanks, so the fields are read after it.
std::map<pid_t, ProcessInfo> processTable() {
  std::map<pid_t, ProcessInfo> table;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return table;
  while (const dirent* entry = ::readdir(proc)) {
    const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
    if (pid <= 0) continue;
    const std::string stat = statLine(pid);
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 1));
    char state = 0;
    pid_t group = 0;
    ProcessInfo info;
    if (rest >> state >> info.parent >> group >> info.session) table[pid] = info;
  }
  ::closedir(proc);
  return table;
}

bool descendsFrom(pid_t pid, pid_t root, const std::map<pid_t, ProcessInfo>& table) {
  for (int depth = 0; depth < 64; ++depth) {
    const auto found = table.find(pid);
    if (found == table.end() || found->second.parent <= 1) return false;
    if (found->second.parent == root) return true;
    pid = found->second.parent;
  }
  return false;
}

}  // namespace

CommandResult runCommand(const std::vector<std::string>& args, std::chrono::milliseconds limit,
                         const ChildOptions& options) {
  int out[2];
  if (::pipe(out) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(out[0]);
    execChild(args, options, out[1]);
  }
  ::close(out[1]);
  const auto deadline = Clock::now() + limit;
  CommandResult result;
  result.output = readUntil(out[0], deadline);
  ::close(out[0]);
  const int status = reapBy(child, deadline);
  if (status == -1) {
    ::kill(-child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    return result;
  }
  result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

pid_t startChild(const std::vector<std::string>& args, const ChildOptions& options) {
  const pid_t child = ::fork();
  if (child == 0) execChild(args, options, -1);
  return child;
}

std::string readLineFrom(int fd, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  std::string line;
  char c = 0;
  while (line.find('\n') == std::string::npos) {
    if (!readableBy(fd, deadline)) return {};
    if (::read(fd, &c, 1) != 1) return {};
    line += c;
  }
  line.pop_back();
  return line;
}

void endChild(pid_t pid, std::chrono::milliseconds grace) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  if (reapBy(pid, Clock::now() + grace) != -1) return;
  ::kill(-pid, SIGKILL);
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

void killDescendantSessions(pid_t root) {
  const std::map<pid_t, ProcessInfo> table = processTable();
  const pid_t own = ::getsid(0);
  std::set<pid_t> sessions;
  for (const auto& [pid, info] : table) {
    if (info.session > 1 && info.session != own && descendsFrom(pid, root, table))
      sessions.insert(info.session);
  }
  for (const auto& [pid, info] : table) {
    if (pid != root && sessions.count(info.session) != 0) ::kill(pid, SIGKILL);
  }
}

}  // namespace support
