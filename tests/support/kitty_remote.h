#pragma once
// kitty's remote control, spoken directly over its socket: one command in,
// one answer out, as JSON framed by ESC P @kitty-cmd ... ESC \. Far cheaper
// than starting `kitty @` for each look at the screen, which costs most of a
// second of processor time.

#include <chrono>
#include <optional>
#include <string>

namespace support {

// The text of the screen (rows ended by "\n", UTF-8), from the kitty
// listening on the Unix socket, its scrollback first when `withHistory`;
// nothing when no answer came within `limit`.
std::optional<std::string> kittyScreenText(
    const std::string& socket, std::chrono::milliseconds limit = std::chrono::milliseconds(3000),
    bool withHistory = false);

}  // namespace support
