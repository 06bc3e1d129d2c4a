/*
 * Sends printer bytes unchanged to a device file that the first write opens and the destructor
 * closes.
 */
#include "platform/printer/device_printer.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/streams/fd_streams.h"

namespace platform {

std::vector<std::string> linePrinterDevices() {
  return {"/dev/usb/lp0", "/dev/lp0"};
}

DevicePrinter::~DevicePrinter() {
  if (fd_ >= 0) ::close(fd_);
}

bool DevicePrinter::open() {
  for (const std::string& path : devices_) {
    fd_ = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd_ >= 0) return true;
  }
  return false;
}

bool DevicePrinter::write(std::string_view bytes) {
  // While no device opens, fd_ stays negative, so each write tries the whole list again.
  if (fd_ < 0 && !open()) return false;
  return writeAll(fd_, bytes);
}

}  // namespace platform
