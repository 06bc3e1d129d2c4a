#pragma once
// The game binary on a pseudo-terminal whose other side answers like a
// terminal emulator: kitty (the keyboard protocol's query, push and pop, and
// the device attributes) or xterm (only the device attributes). The test
// types keys in the form the terminal would send them: under the protocol
// while its flags are pushed, plain otherwise.
//
// Every wait has a time limit; the game's whole session is killed when the
// test ends with the game still running.

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/pty.h"

namespace support {

enum class Answers { kitty, xterm };

class ScriptedTerminal {
 public:
  using Ms = std::chrono::milliseconds;

  explicit ScriptedTerminal(Answers answers);
  ~ScriptedTerminal();  // kills the game's session if it still runs
  ScriptedTerminal(const ScriptedTerminal&) = delete;
  ScriptedTerminal& operator=(const ScriptedTerminal&) = delete;

  // Starts the game with this terminal as its controlling terminal and as
  // its standard output, TERM naming the terminal (or `term`); standard
  // input is the terminal too, or the file `input` when given.
  void start(const std::string& term = "", const std::string& input = "");
  // For start(): NAME=value entries added to the game's environment, and a
  // file for its standard error (the test's own when empty).
  void addEnvironment(std::string entry) { environment_.push_back(std::move(entry)); }
  void errorsTo(std::string file) { errorFile_ = std::move(file); }
  // Starts a small job-control shell on this terminal, which runs the game
  // as its foreground job, alone or under `sh -c` (`wrapped`), in the
  // folder `dir`. When the whole job has stopped (every process of its
  // group, as bash waits for), the shell takes the terminal back at
  // once, reads what arrives for 1.5 s into the file "shell-read", then
  // gives the terminal back and continues the job (fg); each stop adds a
  // line to the file "stops". The job's process group goes into the file
  // "job"; the shell ends with the job's status.
  void startUnderShell(bool wrapped, const std::string& dir);
  // The same shell, for the job `command` (the game's path in $BC_BINARY),
  // under a keeper outside the terminal's session that adopts the processes
  // whose parents end (so that an orphaned group is orphaned indeed) and
  // writes "pid status" for every process it reaps, the shell among them,
  // into the file "ended". With `readAfterEnd`, the shell takes the
  // terminal back when the job ends, its own settings put back, and, after
  // 0.5 s in non-canonical mode, reads what arrives for 1.5 s into the file
  // "read-after-end", as a shell at its prompt would.
  void startJob(const std::vector<std::string>& command, const std::string& dir,
                bool readAfterEnd = false);
  // The settings the terminal had before anything was started on it.
  const termios& settingsAtStart() const { return atStart_; }
  // The terminal's settings now.
  termios settingsNow() const { return settingsOf(pty_.slave()); }
  // Answers the device attributes this much later from now on (a slow link).
  void delayAnswers(Ms delay) { delay_ = delay; }
  // Sends every answer to the device attributes twice from now on.
  void answerAttributesTwice() { twice_ = true; }
  // Answers the cursor position query (CSI 6 n) with these bytes from now
  // on, and with `home` where the cursor was just sent home (CSI H); none
  // when empty (the default).
  void reportPosition(std::string report, std::string home = "\x1b[1;1R") {
    position_ = std::move(report);
    homePosition_ = std::move(home);
  }
  // Gives the terminal a new size: the game gets SIGWINCH.
  void resize(int columns, int rows) const;
  // Answers the request for the cursor's style (DECRQSS) with `reply`, as
  // xterm and mlterm do; by default it goes unanswered, as in rxvt-unicode.
  void answerCursorStyle(std::string reply) { styleAnswer_ = std::move(reply); }

  // What the game asked and sent, in order: "?u" (the flags query), "c"
  // (device attributes), "push", "pop", "6n" (the cursor's position); and
  // how often the cursor's style was asked for.
  const std::vector<std::string>& events() const { return events_; }
  int styleRequests() const { return styleRequests_; }
  bool pushed() const { return depth_ > 0; }
  const std::string& output() const { return output_; }
  // The process started on the terminal (the game, the shell or its keeper).
  pid_t processId() const { return child_; }

  // Reads and answers until `done` holds; false when `limit` passes first.
  template <typename Done>
  bool runUntil(Done done, Ms limit = Ms(5000)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() >= end) return false;
      pump(Ms(5));
    }
    return true;
  }
  // Reads and answers for `time`.
  void runFor(Ms time);
  // Until every answer has been sent and the game has read all that was sent.
  bool runUntilAllRead() {
    return runUntil([&] { return due_.empty() && queuedBytes(pty_.slave()) == 0; });
  }
  // Until the events are `count` long.
  bool runUntilEvents(size_t count) {
    return runUntil([&] { return events_.size() >= count; });
  }

  // Types a key: the protocol's form while the flags are pushed (when one is
  // given), the plain bytes otherwise.
  void press(std::string_view plain, std::string_view protocol);
  void type(std::string_view bytes) { pty_.send(bytes); }
  void signal(int signal) const;
  // Holds the game's output (as a terminal's Ctrl-S would): its writes to
  // the terminal wait until it is let go again.
  void holdOutput(bool held) const;

  // Waits for the game to end, answering meanwhile; its exit status, or
  // 128 + the signal that ended it; -1 when it still runs after `limit`.
  int waitForExit(Ms limit = Ms(5000));
  bool running();
  // What the shell would read next: the bytes left queued on the terminal.
  std::string queuedForTheShell() const;

 private:
  void pump(Ms wait);
  void scan();
  void answer(std::string bytes);

  Answers answers_;
  Pty pty_;
  std::string jobFile_;  // where the shell of startUnderShell() names its job
  pid_t child_ = -1;
  int status_ = -1;
  std::string output_;
  size_t scanned_ = 0;
  std::vector<std::string> events_;
  int depth_ = 0;  // flags pushed and not popped
  Ms delay_{0};
  bool twice_ = false;        // the device attributes answered twice
  std::string position_;      // the answer to CSI 6 n
  std::string homePosition_;  // the answer to CSI 6 n right after CSI H
  std::string styleAnswer_;
  int styleRequests_ = 0;
  std::deque<std::pair<std::chrono::steady_clock::time_point, std::string>> due_;
  termios atStart_{};
  std::vector<std::string> environment_;
  std::string errorFile_;
};

// The status "ended" (see startJob) gives for `pid`; -1 when none.
int endedStatus(const std::string& dir, pid_t pid);

// Runs `t` until its output holds `text` at or after `from`; false at the
// time limit.
inline bool seen(ScriptedTerminal& t, const std::string& text, size_t from = 0) {
  return t.runUntil([&] { return t.output().find(text, from) != std::string::npos; });
}

}  // namespace support
