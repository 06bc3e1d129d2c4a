#pragma once
// The plain write of a whole message to a descriptor, with no waiter: for
// what must go out with no frame and no signal served meanwhile (a restore,
// a message before exit).

#include <string_view>

namespace platform {

// Writes all the bytes, going on after partial writes and interruptions,
// and waiting for room where the descriptor does not block; false, with
// errno set, when the descriptor refuses them.
bool writeAll(int fd, std::string_view bytes);

}  // namespace platform
