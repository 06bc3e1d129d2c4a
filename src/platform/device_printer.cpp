/*
 * Sends bytes to a printer device that is opened on demand, kept open between writes and closed on
 * destruction.
 */
#include "platform/device_printer.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/fd_streams.h"

namespace platform {

namespace {
constexpr const char* kPrinterDevices[] = {"/dev/usb/lp0", "/dev/lp0"};
}

DevicePrinter::~DevicePrinter() {
  if (fd_ >= 0) ::close(fd_);
}

bool DevicePrinter::open() {
  for (const char* path : kPrinterDevices) {
    fd_ = ::open(path, O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd_ >= 0) return true;
  }
  return false;
}

bool DevicePrinter::write(std::string_view bytes) {
  // A failed open leaves fd_ negative, so the next write tries the devices again.
  if (fd_ < 0 && !open()) return false;
  return writeAll(fd_, bytes);
}

}  // namespace platform
