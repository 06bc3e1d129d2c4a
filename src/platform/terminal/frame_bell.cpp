/*
 * Cuts the output at each byte 7: every bell becomes one ring(), and the runs between reach the
 * target in order.
 */
#include "platform/terminal/frame_bell.h"

namespace platform {

void FrameBell::take(std::string_view bytes) {
  while (!bytes.empty()) {
    const size_t bell = bytes.find('\a');
    if (bell != 0) target().write(bytes.substr(0, bell));
    if (bell == std::string_view::npos) return;
    renderer_.ring();
    bytes.remove_prefix(bell + 1);
  }
}

}  // namespace platform
