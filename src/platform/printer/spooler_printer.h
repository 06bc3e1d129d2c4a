#pragma once
// The standard printer as the print spooler: each period of the printer copy
// that writes at least one byte is one print job, handed to `lp` as UTF-8
// text (the code page 866 bytes converted, CR LF kept). `lp` is started at
// the job's first byte and chooses the destination itself (LPDEST, PRINTER,
// the user's default). The game never waits for it: bytes the pipe does not
// take at once are kept and written at the next write, and the end of a job
// is seen at the next write too. A failure of a job (`lp` could not start,
// stopped reading or ended with an error) makes the next write fail; one
// still unreported at exit is given by finish().

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/devices.h"
#include "platform/printer/spool_job.h"
#include "platform/waiter.h"

namespace platform {

class SpoolerPrinter : public console::Printer {
 public:
  // `program` is the path of `lp`; the jobs' pipes are waited for in
  // `waiter`.
  SpoolerPrinter(std::string program, Waiter& waiter);

  bool write(std::string_view bytes) override;
  void endJob() override;
  // At exit: ends the job and gives the spooler up to `limit` to take every
  // job. The failure found then and not yet reported, if any.
  std::optional<std::string> finish(std::chrono::milliseconds limit);

  // The argument list of every job's `lp`.
  static const std::vector<std::string>& arguments();

 private:
  void advance();
  void keepFailure(SpoolJob& job);
  void waitForJobs(std::chrono::milliseconds limit);

  std::string program_;
  Waiter& waiter_;
  std::unique_ptr<SpoolJob> current_;             // the job of the printer copy now on
  std::vector<std::unique_ptr<SpoolJob>> ended_;  // ended jobs still on their way
  std::optional<std::string> failure_;            // found, not yet reported
};

// The UTF-8 text of code page 866 bytes for a printer: ASCII, the control
// codes included, stays as it is; the other bytes become their characters.
std::string printerUtf8(std::string_view bytes);

}  // namespace platform
