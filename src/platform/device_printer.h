#pragma once
// The standard printer: the first of the usual printer devices that can be
// opened for writing, opened at the first byte of the printer copy.

#include "console/devices.h"

namespace platform {

class DevicePrinter : public console::Printer {
 public:
  ~DevicePrinter() override;
  bool write(std::string_view bytes) override;

 private:
  bool open();
  int fd_ = -1;
};

}  // namespace platform
