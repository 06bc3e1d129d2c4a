#pragma once
// One print job on its way to the print spooler: a child `lp` reading the
// job's bytes from a pipe. Nothing here ever waits: the pipe takes what it
// can, the rest is kept in memory (up to a bound) and written at the next
// step, and the child is reaped once it has ended.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/waiter.h"

namespace platform {

class SpoolJob {
 public:
  // Starts `program` with `args` for a new job, its pipes waited for in
  // `waiter`; a job that cannot be started has failed at once.
  SpoolJob(const std::string& program, const std::vector<std::string>& args, Waiter& waiter);
  ~SpoolJob();
  SpoolJob(const SpoolJob&) = delete;
  SpoolJob& operator=(const SpoolJob&) = delete;

  // Adds bytes to the job and writes what the pipe takes now.
  void add(std::string_view bytes);
  // The job is complete: its input is closed once every byte is written.
  void end();
  // Writes what the pipe takes, closes the input when the job is complete,
  // keeps the child's first line of error text and reaps it when it has ended.
  void advance();

  // Whether the job is over: its input closed and the child reaped.
  bool over() const { return input_ < 0 && reaped_; }
  // The failure of the job, handed out once: the spooler's own message, or
  // what went wrong.
  std::optional<std::string> takeFailure();
  // What to wait for while the job is not over.
  void addWatches(std::vector<Waiter::Watch>& watches) const;

  // The most bytes kept in memory while the spooler does not take them.
  static constexpr std::size_t kMaxPending = 1 << 20;

 private:
  void start(const std::string& program, const std::vector<std::string>& args);
  void cannotStart(int error);
  void writePending();
  void readErrorText();
  void reap();
  void fail(std::string what);
  void closeInput();
  void closePipe(int& fd);

  Waiter& waiter_;
  int pid_ = -1;
  int input_ = -1;         // the write end of the child's standard input
  int errors_ = -1;        // the read end of the child's standard error
  std::string pending_;    // bytes the pipe has not taken yet
  bool complete_ = false;  // end() was called: no more bytes come
  bool reaped_ = false;    // the child has ended (or never started)
  std::string errorText_;  // the start of the child's standard error
  std::optional<std::string> failure_;
  bool failureTaken_ = false;
};

}  // namespace platform
