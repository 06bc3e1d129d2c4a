/*
 * Settles on one printer and forwards to it: choose() creates either the spooler or the device and
 * points chosen_ at it, and chosen() does this on demand. finish() has work only for the spooler,
 * whose jobs may still be running.
 */
#include "platform/printer/standard_printer.h"

#include "platform/printer/child_process.h"
#include "platform/streams/fd_streams.h"

namespace platform {

namespace {
constexpr auto kExitLimit = std::chrono::seconds(3);
}

StandardPrinter::StandardPrinter(std::optional<std::string> spooler,
                                 std::vector<std::string> devices, Waiter& waiter)
    : waiter_(waiter) {
  choose(std::move(spooler), std::move(devices));
}

void StandardPrinter::choose(std::optional<std::string> spooler, std::vector<std::string> devices) {
  if (spooler) {
    spooler_ = std::make_unique<SpoolerPrinter>(std::move(*spooler), waiter_);
    chosen_ = spooler_.get();
  } else {
    device_ = std::make_unique<DevicePrinter>(std::move(devices));
    chosen_ = device_.get();
  }
}

console::Printer& StandardPrinter::chosen() {
  // The choice is kept from then on, even if no device in the list opens.
  if (chosen_ == nullptr) choose(findOnPath("lp"), linePrinterDevices());
  return *chosen_;
}

void StandardPrinter::finish() {
  // Also null when nothing was ever printed.
  if (!spooler_) return;
  const std::optional<std::string> failure = spooler_->finish(kExitLimit);
  if (failure) writeAll(2, "bulls-and-cows: the printer copy: " + *failure + "\n");
}

}  // namespace platform
