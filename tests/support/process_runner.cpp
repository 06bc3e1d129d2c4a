#include "support/process_runner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <thread>

#include "support/deadline.h"
#include "support/run_record.h"
#include "support/session_end.h"
#include "support/tools.h"

// Why a sanitized game cannot deadlock here: faketime's preload, set up
// before main, asks for a symbol with dlsym while the address sanitizer's
// allocator holds its lock, and dlsym's error path calls malloc, which waits
// on that lock for ever. So no sanitized process is ever exec'd through
// faketime: run(), the one place here that starts a process under faketime,
// refuses when the build is sanitized (sanitizedGame(), tools.h), and so
// does frozenGameCommand, the one place that writes a faketime command for a
// shell. The tests that need a known secret skip under sanitizers
// (BC_NEED_PLAIN_GAME); the others start the game without faketime.

namespace support {

namespace {

using std::chrono::milliseconds;

struct Child {
  pid_t pid = -1;   // also its session and its process group
  int input = -1;   // its standard input, written by the test
  int output = -1;  // its standard output, read by the test
  int errors = -1;  // its standard error, read by the test: so that the
                    // child never holds the test's own, for which CTest
                    // waits even after the test program was killed
};

[[noreturn]] void execIn(const std::vector<std::string>& command, const ProcessOptions& options) {
  setenv("TZ", "UTC", 1);
  setenv("BC_BINARY", gameBinary().c_str(), 1);
  setenv("BC_ODD_PARENT", BC_ODD_PARENT, 1);
  for (const std::string& entry : options.environment) putenv(strdup(entry.c_str()));
  std::vector<char*> argv;
  if (options.frozenTime) {
    // faketime names its shared files by its process id, which is this
    // one's after the exec: a pair a killed wrapper left under the same id
    // would stop it.
    removeClockFiles(::getpid());
    setenv("FAKETIME_DONT_FAKE_MONOTONIC", "1", 1);
    argv = {const_cast<char*>("faketime"), const_cast<char*>("-f"),
            const_cast<char*>(options.frozenTime->c_str())};
  }
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  _exit(127);
}

void setUpChild(int inputRead, int outputWrite, int errorWrite, const ProcessOptions& options) {
  setsid();
  if (options.inputFile) {
    const int fd = open(options.inputFile->c_str(), O_RDONLY);
    dup2(fd, 0);
    close(fd);
  } else {
    dup2(inputRead, 0);
  }
  if (options.closeInput) close(0);
  dup2(outputWrite, 1);
  dup2(errorWrite, 2);
  signal(SIGPIPE, SIG_DFL);
}

Child start(const std::vector<std::string>& command, const ProcessOptions& options) {
  int in[2], out[2], err[2];
  if (pipe(in) != 0) return {};
  if (pipe(out) != 0) return close(in[0]), close(in[1]), Child{};
  if (pipe(err) != 0) return close(in[0]), close(in[1]), close(out[0]), close(out[1]), Child{};
  signal(SIGPIPE, SIG_IGN);
  const pid_t pid = fork();
  if (pid == 0) {
    setUpChild(in[0], out[1], err[1], options);
    for (const int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
    execIn(command, options);
  }
  if (pid > 0) recordSession(pid);
  close(in[0]);
  close(out[1]);
  close(err[1]);
  return {pid, in[1], out[0], err[0]};
}

void closeFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// Adds what can be read from fd to text; closes it at its end.
void readSome(int& fd, std::string& text) {
  char buffer[65536];
  const ssize_t n = read(fd, buffer, sizeof buffer);
  if (n > 0) text.append(buffer, static_cast<size_t>(n));
  if (n == 0 || (n < 0 && errno != EINTR)) closeFd(fd);
}

// Writes the input and reads both outputs at the same time, so that neither
// side can block the other, until the outputs end or the deadline passes.
void exchange(Child& child, const std::string& input, Clock::time_point deadline,
              ProcessResult& result) {
  size_t sent = 0;
  if (input.empty()) closeFd(child.input);
  while ((child.output >= 0 || child.errors >= 0) && Clock::now() < deadline) {
    // poll() passes over the negative descriptors, the streams that ended.
    pollfd fds[3] = {
        {child.output, POLLIN, 0}, {child.errors, POLLIN, 0}, {child.input, POLLOUT, 0}};
    if (poll(fds, 3, millisecondsUntil(deadline)) < 0) continue;
    if (fds[2].revents & (POLLOUT | POLLERR | POLLHUP)) {
      const ssize_t n = write(child.input, input.data() + sent, input.size() - sent);
      if (n > 0) sent += static_cast<size_t>(n);
      if ((n < 0 && errno != EINTR) || sent == input.size()) closeFd(child.input);
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) readSome(child.output, result.output);
    if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) readSome(child.errors, result.errorOutput);
  }
  for (int* fd : {&child.input, &child.output, &child.errors}) closeFd(*fd);
}

// Waits until the child has ended or the deadline has passed, leaving it
// unreaped, so that its process id (and so its session's) is not taken again
// before its session is ended. Whether it ended in time.
bool awaitEnd(pid_t child, Clock::time_point deadline) {
  for (;;) {
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
      return true;
    if (info.si_pid == child) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(milliseconds(5));
  }
}

// Ends the child's session (what the child left in it too) and reaps it.
int reap(pid_t child) {
  endSession(child);
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

ProcessResult run(const std::vector<std::string>& command, const std::string& input,
                  const ProcessOptions& options) {
  if (options.frozenTime && sanitizedGame()) {
    ADD_FAILURE() << "a sanitized game must not run under faketime (it deadlocks before main)";
    return {};
  }
  Child child = start(command, options);
  if (child.pid < 0) {
    ADD_FAILURE() << "cannot start " << command.front() << ": " << std::strerror(errno);
    return {};
  }
  const Clock::time_point deadline = testDeadline();
  ProcessResult result;
  exchange(child, input, deadline, result);
  // A sanitizer's report, for one, shows with the test's failure.
  std::cerr << result.errorOutput;
  result.timedOut = !awaitEnd(child.pid, deadline);
  result.exitStatus = reap(child.pid);
  if (result.timedOut) {
    ADD_FAILURE() << command.back() << " ran past the test's deadline; its session was killed";
  }
  forgetSession(child.pid);
  return result;
}

}  // namespace

std::string gameBinary() {
  return BC_BINARY;
}

std::string failAllocationPreload() {
  return BC_FAIL_ALLOCATION;
}

std::string sourceDirectory() {
  return BC_SOURCE_DIR;
}

bool haveFaketime() {
  return haveCommand("faketime");
}

ProcessResult runGame(const std::string& input, const ProcessOptions& options) {
  std::vector<std::string> command{gameBinary()};
  command.insert(command.end(), options.arguments.begin(), options.arguments.end());
  return run(command, input, options);
}

ProcessResult runShell(const std::string& command, const std::string& input,
                       const ProcessOptions& options) {
  return run({"/bin/sh", "-c", command}, input, options);
}

std::string frozenGameCommand(const std::string& time) {
  if (sanitizedGame()) {
    ADD_FAILURE() << "a sanitized game must not run under faketime (it deadlocks before main)";
    return "false";
  }
  return "TZ=UTC FAKETIME_DONT_FAKE_MONOTONIC=1 faketime -f '" + time + "' " + gameBinary();
}

}  // namespace support
