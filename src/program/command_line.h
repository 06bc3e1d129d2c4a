#pragma once
// What the program answers before the game starts: its command line, which
// holds nothing to play, and the stream codeset its environment names.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace program {

// Text for the standard streams and the status to exit with, instead of a
// game.
struct EarlyAnswer {
  std::string standardOutput;
  std::string standardError;
  int exitStatus = 0;
};

// The name of the variable that chooses the codeset of the redirected streams.
inline constexpr const char* kCodesetVariable = "BULLS_AND_COWS_CODESET";

// Nothing when the arguments (those after the program's name) ask for the
// game: none, or "--" alone. "--help" or "--version" alone give their text
// and status 0; anything else gives the usage line and status 2.
std::optional<EarlyAnswer> answerCommandLine(const std::vector<std::string_view>& arguments);

// The answer to a codeset variable whose value names no codeset the streams
// can use: one line and status 2.
EarlyAnswer refuseCodeset(std::string_view name);

}  // namespace program
