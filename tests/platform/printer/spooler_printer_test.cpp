#include "platform/printer/spooler_printer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "platform/printer/standard_printer.h"
#include "platform/process.h"
#include "platform/waiter.h"
#include "support/console_rig.h"
#include "support/fake_devices.h"
#include "support/temp_dir.h"
#include "values/cp866.h"

namespace {

using namespace values::literals;
using platform::SpoolerPrinter;
using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

constexpr milliseconds kExitLimit(5000);

// A fake `lp` in a temporary folder. Each run records, under its process id,
// its arguments, its signal mask and ignored signals, its process group and
// session, and where its standard output and standard error go, then runs
// `body` with $d the folder; the default body keeps the job's text as
// $d/PID.job.
class FakeSpooler {
 public:
  explicit FakeSpooler(const std::string& body = "cat > \"$d/$$.job\"") {
    platform::ignoreBrokenPipe();  // as the game does
    // The signals are read by the shell itself, first: it blocks them all
    // while it forks a command.
    const std::string record = R"(
while read -r k v; do case $k in SigBlk:|SigIgn:) echo $k $v;; esac; done \
  < /proc/$$/status > "$d/$$.signals"
echo $$ >> "$d/pids"
printf '%s\n' "$@" > "$d/$$.args"
cut -d' ' -f5,6 /proc/$$/stat > "$d/$$.group"
o=$(readlink /proc/$$/fd/1); e=$(readlink /proc/$$/fd/2)
echo "$o ${e%%:*}" > "$d/$$.output"
)";
    dir_.write("lp", "#!/bin/sh\nd='" + dir_.path() + "'" + record + body + "\n", 0755);
  }
  // Ends every run that is still going: they are this process's children
  // until reaped, so their ids are still theirs.
  ~FakeSpooler() {
    for (int pid : pids()) {
      if (::waitpid(pid, nullptr, WNOHANG) != 0) continue;
      ::kill(-pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  }

  std::string program() const { return dir_.file("lp"); }
  std::vector<int> pids() const {
    std::istringstream in(support::readFile(dir_.file("pids")));
    std::vector<int> ids;
    for (int pid; in >> pid;) ids.push_back(pid);
    return ids;
  }
  // The texts of the jobs, sorted: jobs of one printer may run side by side.
  std::vector<std::string> jobs() const {
    std::vector<std::string> texts;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
      if (entry.path().extension() == ".job") texts.push_back(support::readFile(entry.path()));
    }
    std::sort(texts.begin(), texts.end());
    return texts;
  }
  // What the one run recorded as `kind` ("args", "signals", ...).
  std::string recorded(const std::string& kind) const {
    const std::vector<int> ids = pids();
    return ids.size() == 1 ? support::readFile(dir_.file(std::to_string(ids[0]) + "." + kind))
                           : "runs: " + std::to_string(ids.size());
  }
  // Waits until the last run has ended, not yet reaped; false after 5 s.
  bool waitForLastEnd() const {
    const auto deadline = Clock::now() + milliseconds(5000);
    while (Clock::now() < deadline) {
      const std::vector<int> ids = pids();
      if (!ids.empty()) {
        const std::string stat = support::readFile("/proc/" + std::to_string(ids.back()) + "/stat");
        const auto close = stat.rfind(')');
        if (close != std::string::npos && stat.compare(close, 4, ") Z ") == 0) return true;
      }
      std::this_thread::sleep_for(milliseconds(5));
    }
    return false;
  }

 private:
  support::TempDir dir_;
};

// One step of a printer copy: bytes written, or the copy switched off.
struct Step {
  bool off = false;
  std::string bytes;
};
// A line as the printer copy gets it.
std::string line(std::string_view cp866) {
  return std::string(cp866) + "\r\n";
}
Step put(std::string_view bytes) {
  return {false, std::string(bytes)};
}
const Step kOff{true, ""};

void run(SpoolerPrinter& printer, const std::vector<Step>& steps) {
  for (const Step& step : steps) {
    if (step.off) {
      printer.endJob();
    } else {
      EXPECT_TRUE(printer.write(step.bytes)) << step.bytes;
    }
  }
}

TEST(SpoolerPrinter, EachPeriodThatWritesIsOneUtf8Job) {
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> jobs;  // sorted
  };
  const Case cases[] = {
      {"two periods, two jobs, CR LF kept",
       {put(line("Быки: 2 "_cp866.view())), kOff, put(line("Коровы: 1 "_cp866.view())), kOff},
       {"Быки: 2 \r\n", "Коровы: 1 \r\n"}},
      {"an empty period is no job", {kOff, put("1"), put("2\r\n"), kOff, kOff}, {"12\r\n"}},
      {"the copy still on at exit ends its job there",
       {put(line("Вы сдаётесь"_cp866.view()))},
       {"Вы сдаётесь\r\n"}},
      {"control codes stay, the upper half becomes its characters",
       {put("\t\f\x07|"), put("\xB0\xDB\xF0\xFC\xFF"), kOff},
       {"\t\f\x07|░█Ё№\u00A0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSpooler lp;
    platform::Waiter waiter;
    SpoolerPrinter printer(lp.program(), waiter);
    run(printer, c.steps);
    EXPECT_EQ(printer.finish(kExitLimit), std::nullopt);
    EXPECT_EQ(lp.jobs(), c.jobs);
  }
}

TEST(SpoolerPrinter, LpRunsWithFixedArgumentsInASessionOfItsOwnWithDefaultSignals) {
  FakeSpooler lp;
  platform::Waiter waiter;
  SpoolerPrinter printer(lp.program(), waiter);
  // The game blocks the signals it reads from a descriptor and ignores
  // SIGPIPE and, in some shells' children, SIGHUP; lp must see none of that.
  sigset_t blocked;
  sigset_t before;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGINT);
  sigaddset(&blocked, SIGTERM);
  ::pthread_sigmask(SIG_BLOCK, &blocked, &before);
  struct sigaction ignore {};
  struct sigaction hangUp {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGHUP, &ignore, &hangUp);
  const bool written = printer.write("1");
  ::sigaction(SIGHUP, &hangUp, nullptr);
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  ASSERT_TRUE(written);
  ASSERT_EQ(printer.finish(kExitLimit), std::nullopt);

  EXPECT_EQ(lp.recorded("args"), "-s\n-t\nbulls-and-cows\n");
  // glibc keeps its two reserved signals (32, 33) ignored in a child it
  // spawns; no program can use them, and every other signal is as expected.
  EXPECT_EQ(lp.recorded("signals"), "SigBlk: 0000000000000000\nSigIgn: 0000000180000000\n");
  const std::string pid = std::to_string(lp.pids().at(0));
  EXPECT_EQ(lp.recorded("group"), pid + " " + pid + "\n") << "its own process group and session";
  EXPECT_EQ(lp.recorded("output"), "/dev/null pipe\n") << "standard output, standard error";
}

TEST(SpoolerPrinter, AFailedJobFailsTheNextWrite) {
  struct Case {
    const char* name;
    std::string body;
    bool endFirst;  // the copy is switched off before lp ends
  };
  const Case cases[] = {
      {"lp ends with an error after the job",
       "cat > /dev/null; echo 'lp: Error - No default destination.' >&2; exit 1", true},
      {"lp ends with an error during the job",
       "read -r line; echo 'lp: Error - no server' >&2; exit 1", false},
      {"lp ends well before it has the whole job", "read -r line; exit 0", false},
      {"lp is killed", "read -r line; kill -9 $$", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSpooler lp(c.body);
    platform::Waiter waiter;
    SpoolerPrinter printer(lp.program(), waiter);
    ASSERT_TRUE(printer.write("1\r\n"));
    if (c.endFirst) printer.endJob();
    ASSERT_TRUE(lp.waitForLastEnd());
    EXPECT_FALSE(printer.write("2"));
    EXPECT_EQ(printer.finish(kExitLimit), std::nullopt) << "reported once, at the write";
    EXPECT_EQ(lp.pids().size(), 1u) << "the failed write starts no job";
  }
}

TEST(SpoolerPrinter, AFailureFoundAtExitIsGivenThereWithLpsMessage) {
  struct Case {
    std::string body;
    std::string failure;
  };
  const Case cases[] = {
      {"cat > /dev/null; echo 'lp: Error - No default destination.' >&2; exit 1",
       "lp: Error - No default destination."},
      {"cat > /dev/null; exit 3", "lp ended with status 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    FakeSpooler lp(c.body);
    platform::Waiter waiter;
    SpoolerPrinter printer(lp.program(), waiter);
    ASSERT_TRUE(printer.write("1"));
    EXPECT_EQ(printer.finish(kExitLimit), c.failure);
  }
}

// Where SIGCHLD is ignored the system reaps lp itself and its status is
// lost: a job it took whole is no failure then, and what its status says is
// only known with the signal at its default action, as the game sets it.
TEST(SpoolerPrinter, AnIgnoredChildSignalLosesOnlyLpsStatus) {
  struct Case {
    bool ignored;  // SIGCHLD
    std::string body;
    std::optional<std::string> failure;
  };
  const Case cases[] = {
      {true, "cat > /dev/null", std::nullopt},
      {true, "cat > /dev/null; exit 3", std::nullopt},
      {false, "cat > /dev/null; exit 3", "lp ended with status 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body + (c.ignored ? ", SIGCHLD ignored" : ""));
    struct sigaction action {};
    struct sigaction before {};
    action.sa_handler = c.ignored ? SIG_IGN : SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGCHLD, &action, &before);
    FakeSpooler lp(c.body);
    platform::Waiter waiter;
    SpoolerPrinter printer(lp.program(), waiter);
    ASSERT_TRUE(printer.write("1\r\n"));
    printer.endJob();
    EXPECT_EQ(printer.finish(kExitLimit), c.failure);
    ::sigaction(SIGCHLD, &before, nullptr);
  }
}

TEST(SpoolerPrinter, LpThatCannotStartFailsTheWrite) {
  support::TempDir dir;
  platform::Waiter waiter;
  SpoolerPrinter printer(dir.file("lp"), waiter);
  EXPECT_FALSE(printer.write("1"));
  EXPECT_EQ(printer.finish(kExitLimit), std::nullopt);
}

// A spooler that reads nothing for a while never holds the game: the pipe
// takes what it can, the rest waits in memory, up to the bound.
TEST(SpoolerPrinter, WritesNeverWaitForASlowSpooler) {
  FakeSpooler lp("sleep 1; cat > \"$d/$$.job\"");
  platform::Waiter waiter;
  SpoolerPrinter printer(lp.program(), waiter);
  const std::string line = std::string(1023, 'x') + "\n";
  std::string all;
  const auto start = Clock::now();
  for (int i = 0; i < 512; ++i) {  // 512 KiB, eight pipes full
    ASSERT_TRUE(printer.write(line));
    all += line;
  }
  printer.endJob();
  EXPECT_LT(Clock::now() - start, milliseconds(500));
  EXPECT_EQ(printer.finish(kExitLimit), std::nullopt);
  EXPECT_EQ(lp.jobs(), std::vector<std::string>{all});

  FakeSpooler stuck("sleep 1; cat > /dev/null");
  SpoolerPrinter overfull(stuck.program(), waiter);
  const auto again = Clock::now();
  EXPECT_FALSE(overfull.write(std::string(2 * platform::SpoolJob::kMaxPending, 'x')));
  EXPECT_LT(Clock::now() - again, milliseconds(500));
}

// Line input over a scripted keyboard with the key watcher in front of it and
// the spooler as the printer: Ctrl-PrtSc switches the copy on and off.
TEST(SpoolerPrinter, SwitchingTheCopyOffDuringLineInputHandsOverTheJob) {
  const console::KeyEvent ctrlPrtSc{console::Key::printScreen, 0, true, false, false};
  const auto typed = [](std::string_view cp866) {
    std::vector<console::KeyEvent> keys;
    for (char c : cp866) keys.push_back(console::characterKey(static_cast<console::Byte>(c)));
    return keys;
  };
  FakeSpooler lp;
  platform::Waiter waiter;
  SpoolerPrinter printer(lp.program(), waiter);
  support::FakeMachine machine;
  console::Devices devices = machine.devices();
  devices.printer = &printer;
  support::ConsoleRig rig(devices);

  static constexpr auto kLine = "бык 12"_cp866;
  std::vector<console::KeyEvent> script = {ctrlPrtSc};
  for (const auto& key : typed(kLine.view())) script.push_back(key);
  script.push_back(console::characterKey(13));
  script.push_back(ctrlPrtSc);
  for (const auto& key : typed("3\r")) script.push_back(key);
  machine.keys.later.assign(script.begin(), script.end());
  rig.readLine({}, {});
  rig.readLine({}, {});

  ASSERT_TRUE(lp.waitForLastEnd()) << "the job is handed over when the copy is switched off";
  EXPECT_EQ(printer.finish(kExitLimit), std::nullopt);
  // The second prompt is still output of the first period; the line typed
  // after the switch is not.
  EXPECT_EQ(lp.jobs(), std::vector<std::string>{"бык 12\r\n? "});
}

TEST(StandardPrinter, WithoutLpTheFirstDeviceThatOpensGetsTheRawBytes) {
  support::TempDir dir;
  dir.write("lp0", "");
  static constexpr auto kLine = "Быки"_cp866;
  const std::string bytes = line(kLine.view());
  platform::Waiter waiter;
  platform::StandardPrinter device(std::nullopt, {dir.file("usb/lp0"), dir.file("lp0")}, waiter);
  EXPECT_TRUE(device.write(bytes));
  EXPECT_EQ(support::readFile(dir.file("lp0")), bytes);

  platform::StandardPrinter none(std::nullopt, {dir.file("usb/lp0"), dir.file("missing")}, waiter);
  EXPECT_FALSE(none.write("1"));
}

TEST(StandardPrinter, AFailureFoundAtExitIsOneLineOnStandardError) {
  FakeSpooler lp("cat > /dev/null; echo 'lp: Error - No default destination.' >&2; exit 1");
  platform::Waiter waiter;
  platform::StandardPrinter printer(lp.program(), {}, waiter);
  ASSERT_TRUE(printer.write("1"));
  support::TempDir dir;
  const int file = ::open(dir.file("stderr").c_str(), O_WRONLY | O_CREAT, 0644);
  const int saved = ::dup(2);
  ::dup2(file, 2);
  printer.finish();
  ::dup2(saved, 2);
  ::close(saved);
  ::close(file);
  EXPECT_EQ(support::readFile(dir.file("stderr")),
            "bulls-and-cows: the printer copy: lp: Error - No default destination.\n");
}

}  // namespace
