#pragma once
// Runs the game binary as a separate process in a session of its own (so it
// has no controlling terminal), feeding its standard input and collecting its
// standard output.

#include <optional>
#include <string>
#include <vector>

namespace support {

struct ProcessResult {
  std::string output;   // everything written to standard output
  int exitStatus = -1;  // the exit status, or 128 + the signal that ended it
};

struct ProcessOptions {
  std::optional<std::string> frozenTime;  // "YYYY-MM-DD hh:mm:ss" under faketime, UTC
  std::vector<std::string> environment;   // extra NAME=value entries
  bool closeInput = false;                // start with standard input closed
  std::optional<std::string> inputFile;   // read standard input from this file
  std::vector<std::string> arguments;     // the game's command line, after its name
  std::optional<std::string> errorFile;   // write standard error to this file
};

// The path of the game binary, from the test environment.
std::string gameBinary();
bool haveFaketime();

ProcessResult runGame(const std::string& input, const ProcessOptions& options = {});

}  // namespace support
