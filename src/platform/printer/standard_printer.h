#pragma once
// The standard printer of this system, chosen once, at the first write: the
// print spooler when `lp` is on the PATH, otherwise the first line printer
// device that opens. With neither, every write fails. A game that never
// prints never looks for either.
//
//   platform::StandardPrinter printer(waiter);
//   devices.printer = &printer;
//   ... the game runs ...
//   printer.finish();  // after the terminal is restored

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/devices.h"
#include "platform/printer/device_printer.h"
#include "platform/printer/spooler_printer.h"

namespace platform {

class StandardPrinter : public console::Printer {
 public:
  // The spooler `lp` at `spooler` when given, else the first of `devices`;
  // the spooler's pipes are waited for in `waiter`.
  StandardPrinter(std::optional<std::string> spooler, std::vector<std::string> devices,
                  Waiter& waiter);
  // The one this system has, looked for at the first write.
  explicit StandardPrinter(Waiter& waiter) : waiter_(waiter) {}

  bool write(std::string_view bytes) override { return chosen().write(bytes); }
  // Before the first write there is no job to end.
  void endJob() override {
    if (chosen_ != nullptr) chosen_->endJob();
  }
  // At exit: gives the spooler a few seconds to take the last jobs, and
  // writes a failure found only now to standard error as one line.
  void finish();

 private:
  void choose(std::optional<std::string> spooler, std::vector<std::string> devices);
  console::Printer& chosen();

  Waiter& waiter_;
  std::unique_ptr<SpoolerPrinter> spooler_;
  std::unique_ptr<DevicePrinter> device_;
  console::Printer* chosen_ = nullptr;
};

}  // namespace platform
