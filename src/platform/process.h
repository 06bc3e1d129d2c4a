#pragma once
// Process-wide settings and the environment.

#include <optional>
#include <string>

namespace platform {

// A write to a closed pipe fails with an error instead of killing the process.
void ignoreBrokenPipe();

// Opens /dev/null on any of the standard descriptors 0, 1 and 2 that is
// closed, so that no file the program opens later takes its place.
void ensureStandardDescriptors();

// Both of the above, before anything else the program does.
inline void prepareProcess() {
  ensureStandardDescriptors();
  ignoreBrokenPipe();
}

// The value of an environment variable, when it is set.
std::optional<std::string> environmentValue(const char* name);

}  // namespace platform
