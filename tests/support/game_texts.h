#pragma once
// The game's fixed texts, written once for every test that looks for them:
// the banner and the rules of the opening, and the hold before the end.
// Each is UTF-8, as a screen or a terminal shows it; cp866() gives the bytes
// the game writes into a stream.

#include <string>
#include <string_view>

namespace support {

inline const std::string kBanner =
    "***************************** Быки и коровы *********************************";
inline const std::string kRules = "Отгадайте строку из 4 символов: 0, 1, 2, 3, 4, 5, 6, 7, 8, 9";
inline const std::string kHold = "Hit any key to return to system";

// The UTF-8 text in code page 866; a character the code page lacks is "?".
std::string cp866(std::string_view utf8);

// The opening as a stream carries it: the banner, a blank line, the rules,
// each ended by CR LF, in code page 866.
std::string streamOpening();

}  // namespace support
