#pragma once
// What a test needs from the machine and from the build: the tools it runs
// (tmux, faketime, the X terminals, the print spooler), the terminfo entries
// it names, and whether the game under test is sanitized.
//
// A missing tool skips the test on a developer's machine with one line of
// the skip message per tool, "needs tmux (package tmux)", which `make test`
// gathers from CTest's log into one summary line per tool. In CI (CI=true)
// every tool must be there, and a missing one fails the test.

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace support {

// Whether the game binary is built with sanitizers. Such a game never runs
// under faketime: see process_runner.cpp.
bool sanitizedGame();
// Whether the tests run in CI (CI=true).
bool inCi();
// Where the command is: on the PATH, or else where Debian puts the
// administrator's programs (/usr/sbin, /sbin: cupsd, lpadmin), which a
// user's PATH lacks. A name with a slash is taken as it is. Empty when it
// is nowhere.
std::string commandPath(const std::string& name);
// Whether commandPath finds the command.
bool haveCommand(const std::string& name);

// The commands of `names` that commandPath does not find, one line each:
// "needs tmux (package tmux)"; empty when all are there.
std::string missingCommands(const std::vector<std::string>& names);
// The same for a terminfo entry: "needs the terminfo entry xterm-kitty
// (package kitty-terminfo)", or nothing when the entry is installed.
std::string missingTerminfoEntry(const std::string& entry, const std::string& package = {});
// The failure that a CI run gives for what is missing.
std::string ciRefusal(const std::string& missing);

}  // namespace support

// Ends the test when something it needs is missing (`missing` names it as
// missingCommands does): a skip, or a failure in CI.
#define BC_NEED(missing)                                              \
  if (const std::string bc_missing = (missing); bc_missing.empty()) { \
  } else if (support::inCi()) {                                       \
    FAIL() << support::ciRefusal(bc_missing);                         \
  } else {                                                            \
    GTEST_SKIP() << bc_missing;                                       \
  }

// Ends the test when the command `tool` is not installed.
#define BC_NEED_TOOL(tool) BC_NEED(support::missingCommands({tool}))
// Ends the test when the terminfo entry `term` is missing; `package` has it.
#define BC_NEED_TERMINFO_ENTRY(term, package) BC_NEED(support::missingTerminfoEntry(term, package))

// Ends the test when the game is sanitized: a test whose point is the exact
// bytes of a known secret needs the clock frozen by faketime, whose preload
// deadlocks a sanitized program before main.
#define BC_NEED_PLAIN_GAME()                                                               \
  if (support::sanitizedGame()) {                                                          \
    GTEST_SKIP() << "needs a known secret (faketime), which a sanitized game cannot have"; \
  }
