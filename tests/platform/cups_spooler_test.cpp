// The printer copy through a real print spooler: a private cupsd, started
// and stopped by the test, with one queue whose device is a file and whose
// filter passes the job through unchanged.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/child_process.h"
#include "platform/process.h"
#include "platform/spooler_printer.h"
#include "support/temp_dir.h"
#include "values/cp866.h"

extern char** environ;

namespace {

using namespace values::literals;
using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

constexpr const char* kCupsd = "/usr/sbin/cupsd";
constexpr const char* kLpadmin = "/usr/sbin/lpadmin";
constexpr const char* kQueue = "gameq";

// Starts a program in a process group of its own with its standard output
// and standard error in `log`; its process id, or -1.
int spawn(const std::vector<std::string>& args, const std::string& log) {
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_t actions;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  if (::posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return pid;
}

// Waits up to `limit` for the child to end; its wait status, or nothing
// after the whole group has been killed at the limit.
std::optional<int> waitFor(int pid, milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (Clock::now() >= deadline) {
      ::kill(-pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
      return std::nullopt;
    }
    std::this_thread::sleep_for(milliseconds(5));
  }
  return status;
}

// Sets an environment variable for the test's lifetime (or unsets it).
class ScopedVariable {
 public:
  ScopedVariable(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedVariable() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// A cupsd of the test's own, everything under one temporary folder, reached
// through CUPS_SERVER; its default queue prints into out/printed.txt.
class PrivateCupsd {
 public:
  PrivateCupsd()
      : server_("CUPS_SERVER", dir_.file("sock")),
        home_("HOME", dir_.file("home")),
        lpdest_("LPDEST", std::nullopt),
        printer_("PRINTER", std::nullopt) {
    configure();
    pid_ = spawn({kCupsd, "-f", "-c", dir_.file("cupsd.conf"), "-s", dir_.file("cups-files.conf")},
                 dir_.file("cupsd.log"));
  }
  ~PrivateCupsd() {
    if (pid_ < 0) return;
    run({"cancel", "-a", "-x", kQueue});
    ::kill(pid_, SIGTERM);
    waitFor(pid_, milliseconds(3000));
  }

  // Waits for the scheduler and adds the queue; what went wrong, if anything.
  std::optional<std::string> start() {
    if (pid_ < 0) return "cupsd could not be started";
    if (!waitUntilRunning())
      return "cupsd is not running: " + support::readFile(dir_.file("cupsd.log"));
    const std::string device = "file://" + output();
    if (!run({kLpadmin, "-p", kQueue, "-E", "-v", device, "-P", dir_.file("passthru.ppd")}) ||
        !run({kLpadmin, "-d", kQueue})) {
      return "lpadmin failed: " + support::readFile(dir_.file("command.log"));
    }
    return std::nullopt;
  }
  // Waits until every job of the queue is completed; false after 10 s.
  bool waitForJobs() {
    const auto deadline = Clock::now() + milliseconds(10000);
    while (Clock::now() < deadline) {
      if (run({"lpstat", "-W", "not-completed", "-o", kQueue}) &&
          support::readFile(dir_.file("command.log")).empty()) {
        return true;
      }
      std::this_thread::sleep_for(milliseconds(20));
    }
    return false;
  }
  std::string output() const { return dir_.file("out/printed.txt"); }
  std::string log() const { return support::readFile(dir_.file("log/error_log")); }

 private:
  void configure();
  bool waitUntilRunning() {
    const auto deadline = Clock::now() + milliseconds(5000);
    while (Clock::now() < deadline) {
      // lpstat -r ends well with no scheduler too: its text tells.
      if (run({"lpstat", "-r"}) &&
          support::readFile(dir_.file("command.log")).find("is running") != std::string::npos) {
        return true;
      }
      std::this_thread::sleep_for(milliseconds(20));
    }
    return false;
  }
  bool run(const std::vector<std::string>& args) {
    const int pid = spawn(args, dir_.file("command.log"));
    const std::optional<int> status = pid < 0 ? std::nullopt : waitFor(pid, milliseconds(10000));
    return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
  }

  support::TempDir dir_;
  ScopedVariable server_, home_, lpdest_, printer_;
  int pid_ = -1;
};

void PrivateCupsd::configure() {
  const std::string d = dir_.path();
  // The filters run as the user lp: the folder must let them reach theirs,
  // and the queue's file must be theirs to write.
  std::filesystem::permissions(d, std::filesystem::perms(0755));
  for (const char* sub : {"home", "out", "spool", "cache", "state", "log", "temp"}) {
    std::filesystem::create_directory(dir_.file(sub));
  }
  std::filesystem::permissions(dir_.file("out"), std::filesystem::perms(0777));
  std::string files = "ServerRoot " + d + "\nRequestRoot " + d + "/spool\nTempDir " + d +
                      "/temp\nCacheDir " + d + "/cache\nStateDir " + d + "/state\nAccessLog " + d +
                      "/log/access_log\nErrorLog " + d + "/log/error_log\nPageLog " + d +
                      "/log/page_log\nPrintcap " + d +
                      "/printcap\nDataDir /usr/share/cups\nServerBin /usr/lib/cups\n"
                      "FileDevice Yes\n";
  // As root cupsd runs its filters as lp; otherwise as the user.
  if (::getuid() == 0) files += "SystemGroup root\nUser lp\nGroup lp\n";
  dir_.write("cups-files.conf", files);
  dir_.write("cupsd.conf", "Listen " + d +
                               "/sock\nBrowsing No\nWebInterface No\nDefaultShared No\n"
                               "MultipleOperationTimeout 10\n"
                               "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                               "<Policy default>\n  <Limit All>\n    Order allow,deny\n"
                               "    Allow all\n  </Limit>\n</Policy>\n");
  // cupsd refuses a filter that anyone but its owner (root, when it runs as
  // root) could change: mode 0755, made by this process.
  dir_.write("passthru", "#!/bin/sh\nif [ -n \"$6\" ]; then exec cat -- \"$6\"; fi\nexec cat\n",
             0755);
  dir_.write(
      "passthru.ppd",
      "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n"
      "*LanguageVersion: English\n*LanguageEncoding: ISOLatin1\n"
      "*PCFileName: \"PASSTHRU.PPD\"\n*Manufacturer: \"Test\"\n*Product: \"(Passthru)\"\n"
      "*ModelName: \"Passthru\"\n*ShortNickName: \"Passthru\"\n*NickName: \"Passthru\"\n"
      "*PSVersion: \"(3010.000) 0\"\n*LanguageLevel: \"3\"\n*ColorDevice: False\n"
      "*DefaultColorSpace: Gray\n*FileSystem: False\n*Throughput: \"1\"\n"
      "*cupsFilter: \"text/plain 0 " +
          d +
          "/passthru\"\n"
          "*cupsFilter: \"application/octet-stream 0 " +
          d +
          "/passthru\"\n"
          "*OpenUI *PageSize: PickOne\n*DefaultPageSize: A4\n*PageSize A4: \"\"\n"
          "*CloseUI: *PageSize\n*DefaultImageableArea: A4\n*ImageableArea A4: \"0 0 595 842\"\n"
          "*DefaultPaperDimension: A4\n*PaperDimension A4: \"595 842\"\n");
}

TEST(CupsSpooler, ThePrinterCopyArrivesAsUtf8LinesInTheDefaultQueue) {
  if (::access(kCupsd, X_OK) != 0 || ::access(kLpadmin, X_OK) != 0 || !platform::findOnPath("lp")) {
    GTEST_SKIP() << "no print spooler here: install cups-daemon and cups-client";
  }
  platform::ignoreBrokenPipe();  // as the game does
  PrivateCupsd cups;
  const std::optional<std::string> problem = cups.start();
  ASSERT_EQ(problem, std::nullopt);

  platform::SpoolerPrinter printer(*platform::findOnPath("lp"));
  // (Named: clang 14 crashes on a _cp866 temporary in a statement.)
  static constexpr auto kScore = "Быки: 2       Коровы: 1 \r\n"_cp866;
  static constexpr auto kResult = "Вы угадали за 12 ходов\r\n"_cp866;
  EXPECT_TRUE(printer.write(kScore.view()));
  EXPECT_TRUE(printer.write(kResult.view()));
  printer.endJob();
  EXPECT_EQ(printer.finish(milliseconds(5000)), std::nullopt);
  ASSERT_TRUE(cups.waitForJobs()) << cups.log();
  EXPECT_EQ(support::readFile(cups.output()),
            "Быки: 2       Коровы: 1 \r\nВы угадали за 12 ходов\r\n")
      << cups.log();
}

}  // namespace
