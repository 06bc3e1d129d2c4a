#pragma once
// The standard printer as a line printer device: the first of the devices
// that can be opened for writing, opened at the first byte of the printer
// copy, gets the bytes unchanged.

#include <string>
#include <vector>

#include "console/devices.h"

namespace platform {

// The usual line printer devices, in the order they are tried.
std::vector<std::string> linePrinterDevices();

class DevicePrinter : public console::Printer {
 public:
  explicit DevicePrinter(std::vector<std::string> devices = linePrinterDevices())
      : devices_(std::move(devices)) {}
  ~DevicePrinter() override;
  DevicePrinter(const DevicePrinter&) = delete;
  DevicePrinter& operator=(const DevicePrinter&) = delete;
  bool write(std::string_view bytes) override;

 private:
  bool open();
  std::vector<std::string> devices_;
  int fd_ = -1;
};

}  // namespace platform
