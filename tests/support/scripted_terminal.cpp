#include "support/scripted_terminal.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>
#include <thread>

#include "support/process_runner.h"
#include "support/tmux_pane.h"

namespace support {
namespace {

constexpr std::string_view kFlagsQuery = "\x1b[?u";
constexpr std::string_view kAttributesQuery = "\x1b[c";
constexpr std::string_view kPush = "\x1b[>31u";
constexpr std::string_view kPop = "\x1b[<u";
constexpr std::string_view kPositionQuery = "\x1b[6n";
constexpr std::string_view kStyleQuery = "\x1bP$q q\x1b\\";

constexpr std::string_view kTokens[] = {kFlagsQuery, kAttributesQuery, kPush,
                                        kPop,        kPositionQuery,   kStyleQuery};

// What kitty 0.26 and xterm 379 answer to CSI c.
constexpr const char* kKittyAttributes = "\x1b[?62;c";
constexpr const char* kXtermAttributes = "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c";

// Follows the shell's convention: exit status 3 stays 3, and death by SIGKILL (9) gives 137.
int statusOf(int status) {
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

ScriptedTerminal::ScriptedTerminal(Answers answers) : answers_(answers) {
  winsize size{};
  size.ws_col = 80;
  size.ws_row = 25;
  ::ioctl(pty_.master(), TIOCSWINSZ, &size);
  atStart_ = settingsOf(pty_.slave());
}

ScriptedTerminal::~ScriptedTerminal() {
  // The shell's job is a process group of its own.
  if (!jobFile_.empty() && child_ > 0 && running()) {
    // Killing the shell's group would not reach the job, so the job's group is read from the file
    // the shell wrote and killed first.
    const std::string job = fileText(jobFile_);
    if (!job.empty()) ::kill(-std::stoi(job), SIGKILL);
  }
  // Asked afresh, because the shell may have ended by itself once its job was killed, and is then
  // already reaped.
  if (child_ > 0 && running()) {
    ::kill(-child_, SIGKILL);
    ::waitpid(child_, nullptr, 0);
  }
}

void ScriptedTerminal::start(const std::string& term, const std::string& input) {
  const std::string binary = gameBinary();
  const std::string slave = pty_.slaveName();
  const char* named = answers_ == Answers::kitty ? "xterm-kitty" : "xterm-256color";
  const std::string entry = term.empty() ? named : term;
  child_ = ::fork();
  if (child_ == 0) {
    ::setsid();
    const int fd = ::open(slave.c_str(), O_RDWR);  // becomes the controlling terminal
    ::dup2(input.empty() ? fd : ::open(input.c_str(), O_RDONLY), 0);
    ::dup2(fd, 1);
    ::setenv("TERM", entry.c_str(), 1);
    ::setenv("LC_ALL", "C.UTF-8", 1);
    for (std::string& added : environment_) ::putenv(added.data());
    if (!errorFile_.empty())
      ::dup2(::open(errorFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
    const rlimit noCore{0, 0};  // a test that crashes the game leaves no core file
    ::setrlimit(RLIMIT_CORE, &noCore);
    ::execl(binary.c_str(), binary.c_str(), nullptr);
    ::_exit(127);
  }
  ASSERT_GT(child_, 0);
}

void ScriptedTerminal::runFor(Ms time) {
  const auto end = std::chrono::steady_clock::now() + time;
  // The limit lies a second beyond the end time, so that the condition is what normally ends the
  // wait.
  runUntil([&] { return std::chrono::steady_clock::now() >= end; }, time + Ms(1000));
}

void ScriptedTerminal::press(std::string_view plain, std::string_view protocol) {
  // An empty protocol form means the key is sent the plain way in either mode.
  type(pushed() && !protocol.empty() ? protocol : plain);
}

void ScriptedTerminal::signal(int signal) const {
  if (child_ > 0) ::kill(child_, signal);
}

void ScriptedTerminal::holdOutput(bool held) const {
  ::tcflow(pty_.slave(), held ? TCOOFF : TCOON);
}

int ScriptedTerminal::waitForExit(Ms limit) {
  // -1 stands for a child that outlived the limit; real statuses are 0 or more.
  if (!runUntil([&] { return !running(); }, limit)) return -1;
  // One more read without waiting, for output still queued when the child ended.
  pump(Ms(0));
  return status_;
}

bool ScriptedTerminal::running() {
  // A status of 0 or more means the child was already reaped. Another waitpid would then fail, and
  // the test below would take that failure for a running child.
  if (child_ <= 0 || status_ >= 0) return false;
  int status = 0;
  if (::waitpid(child_, &status, WNOHANG) != child_) return true;
  status_ = statusOf(status);
  return false;
}

// Read without waiting, whatever the line discipline makes of a line not
// ended yet: the settings are the shell's own business, and the game is gone.
std::string ScriptedTerminal::queuedForTheShell() const {
  const int fd = pty_.slave();
  termios settings{};
  ::tcgetattr(fd, &settings);
  // Without ICANON an unfinished line can be read too, and with VMIN and VTIME both 0 a read of an
  // empty queue returns 0 at once, which ends the loop below.
  settings.c_lflag &= ~static_cast<tcflag_t>(ICANON);
  settings.c_cc[VMIN] = 0;
  settings.c_cc[VTIME] = 0;
  ::tcsetattr(fd, TCSANOW, &settings);
  std::string queued;
  char buffer[256];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0) queued.append(buffer, static_cast<size_t>(n));
  return queued;
}

// Reads what the game wrote, answers it, and sends the answers that are due.
void ScriptedTerminal::pump(Ms wait) {
  pollfd master{pty_.master(), POLLIN, 0};
  if (::poll(&master, 1, static_cast<int>(wait.count())) == 1 && (master.revents & POLLIN)) {
    char buffer[4096];
    const ssize_t n = ::read(pty_.master(), buffer, sizeof buffer);
    if (n > 0) output_.append(buffer, static_cast<size_t>(n));
    scan();
  }
  const auto now = std::chrono::steady_clock::now();
  // Stops at the first answer not yet due, so a later one cannot overtake it.
  while (!due_.empty() && due_.front().first <= now) {
    pty_.send(due_.front().second);
    due_.pop_front();
  }
}

void ScriptedTerminal::scan() {
  while (scanned_ < output_.size()) {
    const std::string_view rest = std::string_view(output_).substr(scanned_);
    bool waitForMore = false;
    size_t taken = 1;
    for (std::string_view token : kTokens) {
      if (rest.starts_with(token)) {
        taken = token.size();
        if (token == kFlagsQuery) {
          events_.push_back("?u");
          if (answers_ == Answers::kitty) answer(depth_ > 0 ? "\x1b[?31u" : "\x1b[?0u");
        } else if (token == kAttributesQuery) {
          events_.push_back("c");
          const char* attributes = answers_ == Answers::kitty ? kKittyAttributes : kXtermAttributes;
          answer(attributes);
          if (twice_) answer(attributes);
        } else if (token == kPositionQuery) {
          events_.push_back("6n");
          const bool home = std::string_view(output_).substr(0, scanned_).ends_with("\x1b[H");
          if (!position_.empty()) answer(home ? homePosition_ : position_);
        } else if (token == kStyleQuery) {
          ++styleRequests_;
          if (!styleAnswer_.empty()) answer(styleAnswer_);
        } else if (token == kPush) {
          events_.push_back("push");
          if (answers_ == Answers::kitty) ++depth_;
        } else {
          events_.push_back("pop");
          if (answers_ == Answers::kitty && depth_ > 0) --depth_;
        }
        break;
      }
      waitForMore = waitForMore || token.starts_with(rest);
    }
    if (waitForMore && taken == 1) return;
    scanned_ += taken;
  }
}

namespace {

void writeFile(const std::string& path, const std::string& text) {
  // Appending lets the files grow over several stops, with one line in "stops" for each.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (fd < 0) return;
  [[maybe_unused]] const ssize_t written = ::write(fd, text.data(), text.size());
  ::close(fd);
}

// The shell at its prompt: the terminal in non-canonical mode, everything
// that arrives read and kept.
// With `busy`, it reads only after that long, as a shell that writes its
// prompt first.
void readAsTheShell(int fd, const std::string& file,
                    std::chrono::milliseconds busy = std::chrono::milliseconds(0)) {
  termios saved{};
  ::tcgetattr(fd, &saved);
  termios raw = saved;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  ::tcsetattr(fd, TCSANOW, &raw);
  std::this_thread::sleep_for(busy);
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
  std::string read;
  while (std::chrono::steady_clock::now() < end) {
    pollfd in{fd, POLLIN, 0};
    if (::poll(&in, 1, 20) != 1) continue;
    char buffer[256];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) read.append(buffer, static_cast<size_t>(n));
  }
  ::tcsetattr(fd, TCSANOW, &saved);
  writeFile(file, read);
}

// Whether every process of the group `job` is stopped, from /proc.
bool wholeJobStopped(pid_t job) {
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return true;
  bool stopped = true;
  while (const dirent* entry = ::readdir(proc)) {
    const std::string stat = fileText(std::string("/proc/") + entry->d_name + "/stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 1));
    char state = 0;
    pid_t parent = 0;
    pid_t group = 0;
    rest >> state >> parent >> group;
    if (group == job && state != 'T' && state != 'Z') stopped = false;
  }
  ::closedir(proc);
  return stopped;
}

// As bash does, a job counts as stopped once all of its processes are: its
// leader alone may stop first. False when the job does not get there within
// 2 s, or its leader goes on (continued meanwhile).
bool awaitWholeJobStopped(pid_t job) {
  for (int tries = 0; tries < 200; ++tries) {
    if (wholeJobStopped(job)) return true;
    const std::string stat = fileText("/proc/" + std::to_string(job) + "/stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos || stat.compare(close + 2, 1, "T") != 0) return false;
    ::usleep(10000);
  }
  return false;
}

[[noreturn]] void runJob(int fd, const std::vector<std::string>& command) {
  ::setpgid(0, 0);
  ::tcsetpgrp(fd, ::getpgrp());
  // Ignored signals stay ignored through fork and exec, so the job needs the defaults back in
  // order to stop. This comes after tcsetpgrp, which would stop a background process that has
  // SIGTTOU at its default.
  for (int signal : {SIGTTOU, SIGTTIN, SIGTSTP}) ::signal(signal, SIG_DFL);
  ::dup2(fd, 0);
  ::dup2(fd, 1);
  std::vector<char*> argv;
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  ::execvp(argv[0], argv.data());
  ::_exit(127);
}

// The shell: a session of its own on the terminal, the job in a process
// group of its own in the foreground, the terminal taken back at each stop
// and, with `readAfterEnd`, at the job's end.
[[noreturn]] void runShell(const std::string& slave, const std::vector<std::string>& command,
                           const std::string& dir, bool readAfterEnd = false) {
  ::setsid();
  const int fd = ::open(slave.c_str(), O_RDWR);
  for (int signal : {SIGTTOU, SIGTTIN, SIGTSTP}) ::signal(signal, SIG_IGN);
  termios own{};
  ::tcgetattr(fd, &own);
  const pid_t job = ::fork();
  if (job == 0) runJob(fd, command);
  ::setpgid(job, job);
  ::tcsetpgrp(fd, job);
  writeFile(dir + "/job", std::to_string(job));
  int status = 0;
  while (::waitpid(job, &status, WUNTRACED) == job && WIFSTOPPED(status)) {
    if (!awaitWholeJobStopped(job)) continue;
    ::tcsetpgrp(fd, ::getpgrp());
    writeFile(dir + "/stops", "stopped\n");
    readAsTheShell(fd, dir + "/shell-read");
    ::tcsetpgrp(fd, job);
    ::kill(-job, SIGCONT);
  }
  if (readAfterEnd) {
    // As bash does after a job that a signal ended: its own settings back.
    ::tcsetpgrp(fd, ::getpgrp());
    ::tcsetattr(fd, TCSANOW, &own);
    readAsTheShell(fd, dir + "/read-after-end", std::chrono::milliseconds(500));
  }
  ::_exit(statusOf(status));
}

// The keeper: adopts what is orphaned below it, reaps everything, and ends
// with the shell's status once nothing is left.
[[noreturn]] void keep(pid_t shell, const std::string& dir) {
  int shellStatus = 127;
  int status = 0;
  for (pid_t ended; (ended = ::waitpid(-1, &status, 0)) > 0 || errno == EINTR;) {
    if (ended <= 0) continue;
    writeFile(dir + "/ended",
              std::to_string(ended) + " " + std::to_string(statusOf(status)) + "\n");
    if (ended == shell) shellStatus = statusOf(status);
  }
  ::_exit(shellStatus);
}

}  // namespace

void ScriptedTerminal::startUnderShell(bool wrapped, const std::string& dir) {
  std::vector<std::string> command = {gameBinary()};
  // sh takes the word after the script as $0, here the game's path. The exit after it keeps sh
  // alive as the game's parent and passes the game's status on.
  if (wrapped) command = {"sh", "-c", "\"$0\"; exit $?", gameBinary()};
  const std::string slave = pty_.slaveName();
  // Set in the test's process before the fork, so that the destructor can find the job.
  jobFile_ = dir + "/job";
  child_ = ::fork();
  if (child_ == 0) {
    ::setenv("TERM", answers_ == Answers::kitty ? "xterm-kitty" : "xterm-256color", 1);
    ::setenv("LC_ALL", "C.UTF-8", 1);
    runShell(slave, command, dir);
  }
  ASSERT_GT(child_, 0);
}

void ScriptedTerminal::resize(int columns, int rows) const {
  winsize size{};
  size.ws_col = static_cast<unsigned short>(columns);
  size.ws_row = static_cast<unsigned short>(rows);
  ::ioctl(pty_.master(), TIOCSWINSZ, &size);
}

void ScriptedTerminal::startJob(const std::vector<std::string>& command, const std::string& dir,
                                bool readAfterEnd) {
  const std::string slave = pty_.slaveName();
  jobFile_ = dir + "/job";
  child_ = ::fork();
  if (child_ == 0) {
    ::setpgid(0, 0);
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    ::setenv("TERM", answers_ == Answers::kitty ? "xterm-kitty" : "xterm-256color", 1);
    ::setenv("LC_ALL", "C.UTF-8", 1);
    ::setenv("BC_BINARY", gameBinary().c_str(), 1);
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    const pid_t shell = ::fork();
    if (shell == 0) runShell(slave, command, dir, readAfterEnd);
    keep(shell, dir);
  }
  ASSERT_GT(child_, 0);
}

int endedStatus(const std::string& dir, pid_t pid) {
  std::istringstream ended(fileText(dir + "/ended"));
  for (pid_t who; ended >> who;) {
    int status = -1;
    ended >> status;
    if (who == pid) return status;
  }
  return -1;
}

// The answers keep their order, each sent once its delay has passed.
void ScriptedTerminal::answer(std::string bytes) {
  // The delay runs from the moment the query is scanned, and a later pump does the sending.
  due_.emplace_back(std::chrono::steady_clock::now() + delay_, std::move(bytes));
}

}  // namespace support
