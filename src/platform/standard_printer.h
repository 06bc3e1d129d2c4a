#pragma once
// The standard printer of this system, chosen once at start: the print
// spooler when `lp` is on the PATH, otherwise the first line printer device
// that opens. With neither, every write fails.
//
//   platform::StandardPrinter printer = platform::StandardPrinter::ofThisSystem();
//   devices.printer = &printer;
//   ... the game runs ...
//   printer.finish();  // after the terminal is restored

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/devices.h"
#include "platform/device_printer.h"
#include "platform/spooler_printer.h"

namespace platform {

class StandardPrinter : public console::Printer {
 public:
  // The spooler `lp` at `spooler` when given, else the first of `devices`.
  StandardPrinter(std::optional<std::string> spooler, std::vector<std::string> devices);
  static StandardPrinter ofThisSystem();

  bool write(std::string_view bytes) override { return chosen_->write(bytes); }
  void endJob() override { chosen_->endJob(); }
  // At exit: gives the spooler a few seconds to take the last jobs, and
  // writes a failure found only now to standard error as one line.
  void finish();

 private:
  std::unique_ptr<SpoolerPrinter> spooler_;
  std::unique_ptr<DevicePrinter> device_;
  console::Printer* chosen_;
};

}  // namespace platform
