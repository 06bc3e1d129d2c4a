/*
 * Runs line input over the rig's console and gives the results as plain strings; editLines ends
 * only by an exception.
 */
#include "support/console_rig.h"

namespace support {

std::string ConsoleRig::readLine(const console::InputRequest& request, console::CallSite site) {
  return std::string(console::readLine(console, input, request, site).bytes());
}

std::string ConsoleRig::editLine(console::CallSite site) {
  return std::string(input.editLine(site).bytes());
}

std::vector<std::string> ConsoleRig::editLines(console::WayOut& way, console::CallSite site) {
  std::vector<std::string> lines;
  try {
    // Lines finished before the WayOut are kept; an exception of another type passes through to
    // the caller.
    for (;;) lines.push_back(editLine(site));
  } catch (const console::WayOut& w) {
    way = w;
  }
  return lines;
}

}  // namespace support
