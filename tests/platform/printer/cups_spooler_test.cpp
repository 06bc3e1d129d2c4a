// The printer copy through a real print spooler: the tests' private cupsd,
// whose default queue writes each job's bytes into a file.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/printer/child_process.h"
#include "platform/printer/spooler_printer.h"
#include "platform/process.h"
#include "support/cups_server.h"
#include "support/tools.h"
#include "values/cp866.h"

namespace {

using namespace values::literals;
using std::chrono::milliseconds;

// Sets a "NAME=value" entry in this process's environment for the test's
// length, and puts the old value back afterwards.
class ScopedVariable {
 public:
  explicit ScopedVariable(const std::string& entry) : name_(entry.substr(0, entry.find('='))) {
    if (const char* old = ::getenv(name_.c_str())) old_ = old;
    ::setenv(name_.c_str(), entry.substr(name_.size() + 1).c_str(), 1);
  }
  ~ScopedVariable() {
    if (old_) {
      ::setenv(name_.c_str(), old_->c_str(), 1);
    } else {
      ::unsetenv(name_.c_str());
    }
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

TEST(CupsSpooler, ThePrinterCopyArrivesAsUtf8LinesInTheDefaultQueue) {
  BC_NEED(support::CupsServer::missing());
  platform::ignoreBrokenPipe();  // as the game does
  support::CupsServer cups;
  ASSERT_TRUE(cups.ready());
  std::vector<std::unique_ptr<ScopedVariable>> environment;
  for (const std::string& entry : cups.clientEnvironment()) {
    environment.push_back(std::make_unique<ScopedVariable>(entry));
  }

  platform::Waiter waiter;
  platform::SpoolerPrinter printer(*platform::findOnPath("lp"), waiter);
  EXPECT_TRUE(printer.write("Быки: 2       Коровы: 1 \r\n"_cp866.view()));
  EXPECT_TRUE(printer.write("Вы угадали за 12 ходов\r\n"_cp866.view()));
  printer.endJob();
  EXPECT_EQ(printer.finish(milliseconds(5000)), std::nullopt);
  EXPECT_EQ(cups.printed(1), "Быки: 2       Коровы: 1 \r\nВы угадали за 12 ходов\r\n");
}

}  // namespace
