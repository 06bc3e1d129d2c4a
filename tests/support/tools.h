#pragma once
// What a process test needs from the machine and from the build: the tools it
// runs (tmux, faketime) and whether the game under test is sanitized.
//
// A missing tool skips the test on a developer's machine, and the skip is
// recorded for the one summary line that `make test` prints; in CI (CI=true)
// every tool must be there, and a missing one fails the test.

#include <gtest/gtest.h>

#include <string>

namespace support {

// Whether the game binary is built with sanitizers (BC_SANITIZED=1, set by
// CTest). Such a game never runs under faketime: see process_runner.cpp.
bool sanitizedGame();
// Whether the tests run in CI (CI=true).
bool inCi();
// Whether the command is on the PATH.
bool haveCommand(const std::string& name);
// Whether the terminfo database has an entry for the terminal type `term`.
bool haveTerminfoEntry(const std::string& term);
// Writes the running test's name down under the tool it lacked.
void recordSkip(const std::string& tool);

}  // namespace support

// Ends the test when `tool` is not installed: a skip, or a failure in CI.
#define BC_NEED_TOOL(tool)                                                         \
  if (support::haveCommand(tool)) {                                                \
  } else if (support::inCi()) {                                                    \
    FAIL() << tool << " is not installed, and in CI (CI=true) every tool must be"; \
  } else {                                                                         \
    support::recordSkip(tool);                                                     \
    GTEST_SKIP() << tool << " is not installed: this test is skipped";             \
  }

// Ends the test when the terminfo entry `term` is missing: a skip naming
// the package that has it, or a failure in CI.
#define BC_NEED_TERMINFO_ENTRY(term, package)                                               \
  if (support::haveTerminfoEntry(term)) {                                                   \
  } else if (support::inCi()) {                                                             \
    FAIL() << "the terminfo entry " << term << " is missing, and in CI every tool must be"; \
  } else {                                                                                  \
    support::recordSkip(package);                                                           \
    GTEST_SKIP() << "needs the terminfo entry " << term << " (package " << package << ")";  \
  }

// Ends the test when the game is sanitized: a test whose point is the exact
// bytes of a known secret needs the clock frozen by faketime, whose preload
// deadlocks a sanitized program before main.
#define BC_NEED_PLAIN_GAME()                                                               \
  if (support::sanitizedGame()) {                                                          \
    GTEST_SKIP() << "needs a known secret (faketime), which a sanitized game cannot have"; \
  }
