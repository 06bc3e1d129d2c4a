/*
 * Ends a whole session by looking through /proc for its members and killing them round after
 * round, because a process can start another between a look and the kill. Zombies count as gone,
 * so the loop does not wait for a parent to reap them. The process ids of faketime wrappers are
 * gathered on the way, and their shared-memory files go last, after the kills.
 */
#include "support/session_end.h"

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace support {

namespace {

// The session of a process, from /proc/<pid>/stat (the fields after the name
// in parentheses: state, parent, group, session); -1 when it is gone.
pid_t sessionOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::stringstream text;
  text << in.rdbuf();
  const std::string stat = text.str();
  // The name may itself hold a parenthesis, so the last one ends it: in "7 (a) b) S 1 7 7" the
  // fields start after "b)".
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream rest(stat.substr(close + 1));
  char state = 0;
  pid_t parent = 0, group = 0, session = -1;
  rest >> state >> parent >> group >> session;
  return rest && state != 'Z' ? session : -1;
}

std::string nameOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(in, name);
  return name;
}

std::vector<pid_t> membersOf(pid_t session) {
  std::vector<pid_t> members;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return members;
  while (const dirent* entry = ::readdir(proc)) {
    // Names such as "self" give 0 here and are passed over below.
    const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
    if (pid > 0 && sessionOf(pid) == session) members.push_back(pid);
  }
  ::closedir(proc);
  return members;
}

}  // namespace

void endSession(pid_t session) {
  // A session of -1 would match every process for which sessionOf() gives -1, zombies included.
  if (session <= 1) return;
  std::vector<pid_t> wrappers;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  for (;;) {
    const std::vector<pid_t> members = membersOf(session);
    if (members.empty() || std::chrono::steady_clock::now() > end) break;
    for (const pid_t pid : members) {
      // The name is read before the kill, since the entry in /proc may be gone afterwards. A
      // wrapper met in two rounds is listed twice, which only repeats the removal.
      if (nameOf(pid) == "faketime") wrappers.push_back(pid);
      ::kill(pid, SIGKILL);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  for (const pid_t pid : wrappers) removeClockFiles(pid);
}

void removeClockFiles(pid_t wrapper) {
  const std::string id = std::to_string(wrapper);
  ::unlink(("/dev/shm/faketime_shm_" + id).c_str());
  ::unlink(("/dev/shm/sem.faketime_sem_" + id).c_str());
}

}  // namespace support
