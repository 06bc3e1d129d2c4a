#include "support/process_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace support {

namespace {

[[noreturn]] void execGame(const ProcessOptions& options) {
  setenv("TZ", "UTC", 1);
  for (const std::string& entry : options.environment) putenv(strdup(entry.c_str()));
  const std::string binary = gameBinary();
  std::vector<const char*> argv;
  if (options.frozenTime) {
    setenv("FAKETIME_DONT_FAKE_MONOTONIC", "1", 1);
    argv = {"faketime", "-f", options.frozenTime->c_str()};
  }
  argv.push_back(binary.c_str());
  for (const std::string& argument : options.arguments) argv.push_back(argument.c_str());
  argv.push_back(nullptr);
  execvp(argv[0], const_cast<char* const*>(argv.data()));
  _exit(127);
}

void setUpChild(int inputRead, int outputWrite, const ProcessOptions& options) {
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
  if (options.errorFile) {
    const int fd = open(options.errorFile->c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 2);
    close(fd);
  }
  signal(SIGPIPE, SIG_DFL);
}

// Writes the input and reads the output at the same time, so that neither
// side can block the other.
std::string exchange(int toChild, int fromChild, const std::string& input) {
  std::string output;
  size_t sent = 0;
  if (input.empty()) close(toChild), toChild = -1;
  char buffer[65536];
  for (;;) {
    pollfd fds[2] = {{fromChild, POLLIN, 0}, {toChild, POLLOUT, 0}};
    if (poll(fds, toChild >= 0 ? 2 : 1, -1) < 0 && errno == EINTR) continue;
    if (toChild >= 0 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
      const ssize_t n = write(toChild, input.data() + sent, input.size() - sent);
      if (n > 0) sent += static_cast<size_t>(n);
      if (n < 0 || sent == input.size()) close(toChild), toChild = -1;
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      const ssize_t n = read(fromChild, buffer, sizeof buffer);
      if (n <= 0) break;
      output.append(buffer, static_cast<size_t>(n));
    }
  }
  if (toChild >= 0) close(toChild);
  return output;
}

}  // namespace

std::string gameBinary() {
  const char* path = getenv("BC_BINARY");
  return path ? path : "build/bulls-and-cows";
}

bool haveFaketime() {
  return system("command -v faketime >/dev/null 2>&1") == 0;
}

ProcessResult runGame(const std::string& input, const ProcessOptions& options) {
  int in[2];
  int out[2];
  if (pipe(in) != 0 || pipe(out) != 0) return {};
  signal(SIGPIPE, SIG_IGN);
  const pid_t child = fork();
  if (child == 0) {
    setUpChild(in[0], out[1], options);
    close(in[0]), close(in[1]), close(out[0]), close(out[1]);
    execGame(options);
  }
  close(in[0]);
  close(out[1]);
  ProcessResult result;
  result.output = exchange(in[1], out[0], input);
  close(out[0]);
  int status = 0;
  waitpid(child, &status, 0);
  result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

}  // namespace support
