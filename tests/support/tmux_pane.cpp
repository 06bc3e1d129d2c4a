/*
 * Runs a private tmux server with one shell pane for a test, types into it, reads its screen back,
 * and looks up processes through /proc. Every tmux command goes through tmux(), which adds the
 * server's socket name and hands over to run(), so each call is a short-lived client process with
 * a time limit. The constructor returns once the shell's prompt shows; the destructor ends the
 * panes' sessions, then the server, then removes the folder. Waiting is done by polling: waitFor()
 * captures the rows again and again until a condition holds. The process helpers share readStat(),
 * so a process that vanishes between two reads counts as not found or ended.
 */
#include "support/tmux_pane.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/deadline.h"
#include "support/run_record.h"
#include "support/session_end.h"

namespace support {

namespace {

// Runs a program with its arguments, no shell between, and gives what it
// wrote to standard output; a program still running after five seconds (a
// tmux client whose server hangs) is killed, and the test fails.
std::string run(const std::vector<std::string>& args) {
  int out[2];
  if (::pipe(out) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(out[1], 1);
    ::close(out[0]);
    ::close(out[1]);
    // The pointers lead into the strings of args, which the child has as its own copy after fork
    // and which stay alive until execvp replaces the process.
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  // One end time covers the whole run, so a program that keeps writing small pieces cannot extend
  // its limit.
  const Clock::time_point end = Clock::now() + std::chrono::seconds(5);
  std::string output;
  char buffer[4096];
  for (;;) {
    pollfd ready{out[0], POLLIN, 0};
    const int polled = ::poll(&ready, 1, millisecondsUntil(end));
    if (polled < 0 && errno == EINTR) continue;
    if (polled == 0) {
      ::kill(child, SIGKILL);
      // For a tmux call, args[3] is the first word after the socket name, such as "send-keys"; a
      // shorter command repeats its program name.
      ADD_FAILURE() << args[0] << " " << args[args.size() > 3 ? 3 : 0] << " did not end";
      break;
    }
    const ssize_t n = ::read(out[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // Zero means that every write end is closed, which can happen only because the parent closed
    // its own copy above.
    if (n <= 0) break;
    output.append(buffer, static_cast<size_t>(n));
  }
  ::close(out[0]);
  ::waitpid(child, nullptr, 0);
  return output;
}

// The parent and the state letter of a process, from /proc/<pid>/stat; the
// name in parentheses may hold blanks, so the fields are read after it.
bool readStat(pid_t pid, std::string& name, pid_t& parent, char& state) {
  // From "42 (a b) S 7 ..." this takes the name "a b", the state S and the parent 7. The last
  // closing parenthesis is searched for because the name may hold one itself.
  const std::string stat = fileText("/proc/" + std::to_string(pid) + "/stat");
  const size_t open = stat.find('(');
  const size_t close = stat.rfind(')');
  if (open == std::string::npos || close == std::string::npos) return false;
  name = stat.substr(open + 1, close - open - 1);
  std::istringstream rest(stat.substr(close + 1));
  rest >> state >> parent;
  return static_cast<bool>(rest);
}

std::vector<pid_t> allProcesses() {
  std::vector<pid_t> pids;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return pids;
  while (const dirent* entry = ::readdir(proc)) {
    // Entries that are not processes, such as "self", give 0 and are skipped.
    const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
    if (pid > 0) pids.push_back(pid);
  }
  ::closedir(proc);
  return pids;
}

// Climbs from parent to parent, at most 64 steps; a process does not count as its own descendant.
bool descendsFrom(pid_t pid, pid_t ancestor) {
  for (int depth = 0; depth < 64 && pid > 1; ++depth) {
    std::string name;
    pid_t parent = 0;
    char state = 0;
    if (!readStat(pid, name, parent, state)) return false;
    if (parent == ancestor) return true;
    pid = parent;
  }
  return false;
}

}  // namespace

TmuxPane::TmuxPane() {
  char dir[] = "/tmp/bc-pane-XXXXXX";
  if (::mkdtemp(dir) == nullptr) {
    ADD_FAILURE() << "no folder for the tmux server";
    return;
  }
  dir_ = dir;
  recordTmuxFolder(dir_);
  // The server's socket lives in the folder and goes with it.
  ::setenv("TMUX_TMPDIR", dir, 1);
  socket_ = "bc-pane-" + std::to_string(::getpid());
  tmux({"-f", "/dev/null", "new-session", "-d", "-x", "80", "-y", "25", "-s", "test", "-n", "main",
        "env LANG=C.UTF-8 LC_ALL=C.UTF-8 PS1='$ ' sh"});
  tmux({"set-option", "-t", "test", "status", "off"});
  // The prompt is "$ ", but capture-pane drops trailing blanks, so the row reads "$".
  waitForRow(1, "$");
}

// The shells of the panes are the leaders of their sessions: what was
// started in a pane ends with its session, before the server goes (a
// hang-up would leave a faketime wrapper no time to remove its files).
TmuxPane::~TmuxPane() {
  // The socket name stays empty when the constructor found no folder; then there is nothing to
  // end.
  if (socket_.empty()) return;
  std::stringstream panes(tmux({"list-panes", "-a", "-F", "#{pane_pid}"}));
  for (pid_t pid; panes >> pid;) endSession(pid);
  tmux({"kill-server"});
  run({"rm", "-rf", dir_});
  forgetTmuxFolder(dir_);
}

std::string TmuxPane::tmux(std::vector<std::string> args) const {
  args.insert(args.begin(), {"tmux", "-L", socket_});
  return run(args);
}

// With -l the text is sent letter by letter; press() leaves it out, so that tmux reads a key name
// such as Enter as the key.
void TmuxPane::type(const std::string& text, const std::string& window) const {
  tmux({"send-keys", "-t", "test:" + window, "-l", text});
}

void TmuxPane::press(const std::string& key, const std::string& window) const {
  tmux({"send-keys", "-t", "test:" + window, key});
}

PaneRows TmuxPane::rows() const {
  std::stringstream text(tmux({"capture-pane", "-p", "-t", "test:main"}));
  PaneRows out;
  for (std::string line; std::getline(text, line);) out.push_back(line);
  // Always 25 rows, even when tmux gave nothing, so waitForRow() can index rows 1 to 25.
  out.resize(25);
  return out;
}

PaneCursor TmuxPane::cursor() const {
  std::stringstream text(
      tmux({"display-message", "-p", "-t", "test:main", "#{cursor_y} #{cursor_x} #{cursor_flag}"}));
  int row = 0;
  int column = 0;
  bool visible = false;
  text >> row >> column >> visible;
  // tmux counts from 0: "4 2 1" becomes row 5, column 3, visible.
  return PaneCursor{{row + 1, column + 1}, visible};
}

// The condition is checked at least once, and after a failure the last rows seen are still
// returned.
PaneRows TmuxPane::waitFor(const std::function<bool(const PaneRows&)>& ready,
                           std::chrono::milliseconds limit) const {
  const Clock::time_point end = deadlineWithin(limit);
  PaneRows seen;
  do {
    seen = rows();
    if (ready(seen)) return seen;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (Clock::now() < end);
  ADD_FAILURE() << (end == testDeadline() ? "the test's deadline passed: " : "")
                << "the screen did not come:\n"
                << dump(seen);
  return seen;
}

PaneRows TmuxPane::waitForRow(int row, const std::string& text) const {
  return waitFor([&](const PaneRows& r) { return r[static_cast<size_t>(row - 1)] == text; });
}

pid_t TmuxPane::shellPid(const std::string& window) const {
  return static_cast<pid_t>(
      std::atoi(tmux({"display-message", "-p", "-t", "test:" + window, "#{pane_pid}"}).c_str()));
}

std::string TmuxPane::dump(const PaneRows& rows) {
  std::string out;
  for (size_t i = 0; i < rows.size(); ++i) out += std::to_string(i + 1) + "|" + rows[i] + "\n";
  return out;
}

// The kernel cuts process names to 15 characters, so a longer `name` never matches. The root
// itself may match; zombies do not.
std::optional<pid_t> processInTree(pid_t root, const std::string& name) {
  for (pid_t pid : allProcesses()) {
    std::string found;
    pid_t parent = 0;
    char state = 0;
    if (readStat(pid, found, parent, state) && found == name && state != 'Z' &&
        (pid == root || descendsFrom(pid, root))) {
      return pid;
    }
  }
  return std::nullopt;
}

// A zombie counts as ended, since it only waits for its parent to reap it.
bool processEnded(pid_t pid) {
  std::string name;
  pid_t parent = 0;
  char state = 0;
  return !readStat(pid, name, parent, state) || state == 'Z';
}

bool processStopped(pid_t pid) {
  std::string name;
  pid_t parent = 0;
  char state = 0;
  return readStat(pid, name, parent, state) && state == 'T';
}

std::string fileText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// An empty file counts as not written yet; running out of time gives an empty string, not a test
// failure.
std::string pollFileText(const std::string& path, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  do {
    std::string text = fileText(path);
    if (!text.empty()) return text;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (std::chrono::steady_clock::now() < end);
  return {};
}

bool hasRowEndingWith(const PaneRows& rows, const std::string& text) {
  for (const std::string& row : rows) {
    if (row.ends_with(text)) return true;
  }
  return false;
}

}  // namespace support
