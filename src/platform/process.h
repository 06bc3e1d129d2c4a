#pragma once
// Process-wide settings and the environment.

#include <optional>
#include <string>

namespace platform {

// A write to a closed pipe fails with an error instead of killing the process.
void ignoreBrokenPipe();

// The value of an environment variable, when it is set.
std::optional<std::string> environmentValue(const char* name);

}  // namespace platform
