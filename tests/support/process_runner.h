#pragma once
// Runs the game binary as a separate process in a session of its own (so it
// has no controlling terminal), feeding its standard input and collecting its
// standard output. Every run ends by the test's deadline (deadline.h): a game
// still running then is killed with its whole session and the test fails.

#include <optional>
#include <string>
#include <vector>

namespace support {

struct ProcessResult {
  std::string output;       // everything written to standard output
  std::string errorOutput;  // everything written to standard error (also
                            // passed on to the test's own)
  int exitStatus = -1;      // the exit status, or 128 + the signal that ended it
  bool timedOut = false;    // killed at the test's deadline
};

struct ProcessOptions {
  // "YYYY-MM-DD hh:mm:ss" under faketime, UTC. Only for the plain build:
  // a test that sets it starts with BC_NEED_PLAIN_GAME() (tools.h).
  std::optional<std::string> frozenTime;
  std::vector<std::string> environment;  // extra NAME=value entries
  bool closeInput = false;               // start with standard input closed
  std::optional<std::string> inputFile;  // read standard input from this file
  std::vector<std::string> arguments;    // the game's command line, after its name
};

// The path of the game binary the tests were built with.
std::string gameBinary();
// The preload that fails one allocation (support/programs/fail_allocation.cpp).
std::string failAllocationPreload();
// The source tree the game was built from.
std::string sourceDirectory();
bool haveFaketime();

ProcessResult runGame(const std::string& input, const ProcessOptions& options = {});
// Runs `sh -c command` the same way, with the game's path in $BC_BINARY.
ProcessResult runShell(const std::string& command, const std::string& input = "",
                       const ProcessOptions& options = {});
// The shell words that start the game with its clock frozen at `time` (UTC),
// for a shell in a terminal; plain build only, like frozenTime.
std::string frozenGameCommand(const std::string& time);

}  // namespace support
