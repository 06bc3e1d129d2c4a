/*
 * Turns a command line, or a codeset name the caller has rejected, into text for the standard
 * streams plus an exit status. Nothing is printed and the process is not ended here: the caller
 * gets an EarlyAnswer to act on, or nullopt when the game should start. Requested text goes to
 * standard output with status 0, refusals to standard error with status 2.
 */
#include "program/command_line.h"

#ifndef BC_VERSION
#error "BC_VERSION, the project's version, comes from the build"
#endif

namespace program {
namespace {

constexpr std::string_view kUsage = "usage: bulls-and-cows [--help | --version]\n";

// BC_VERSION is joined to its neighbours as adjacent literals, so the build must define it as a
// quoted string.
constexpr std::string_view kVersion =
    "bulls-and-cows " BC_VERSION
    "\n"
    "Copyright (c) 2026 The bulls-and-cows developers; MIT License.\n";

// The first line repeats kUsage, and the statuses are written out by hand, so a change to either
// has to be made here too.
constexpr std::string_view kHelp =
    "usage: bulls-and-cows [--help | --version]\n"
    "\n"
    "Bulls and cows, the number-guessing game, with every text in Russian.\n"
    "The game picks a secret of four different digits, the first never 0.\n"
    "Type a guess at the \"? \" prompt and press Enter: the game answers with\n"
    "its bulls (right digit, right place) and cows (right digit, wrong place).\n"
    "Type 0 to give up, Ctrl-C to break off.\n"
    "\n"
    "The game takes no options and no arguments; --help and --version, each\n"
    "alone, print this text and the version.\n"
    "\n"
    "Environment:\n"
    "  NO87                    when it holds more than blanks, written to\n"
    "                          standard output before anything else\n"
    "  BULLS_AND_COWS_CODESET  the codeset of redirected standard input and\n"
    "                          output, any ASCII-compatible codeset iconv\n"
    "                          knows (UTF-8, KOI8-R ...); code page 866 when\n"
    "                          unset\n"
    "\n"
    "Exit status:\n"
    "  0      the game ended: the secret found, given up, or Ctrl-C\n"
    "  1      the terminal cannot show the game (no cursor addressing), no\n"
    "         descriptor is left to watch its signals, a write error, or\n"
    "         memory ran out (\"bulls-and-cows: out of memory\")\n"
    "  2      a wrong command line or BULLS_AND_COWS_CODESET\n"
    "  255    a fatal error: Overflow, Type mismatch, Input past end of file\n"
    "  141    the reader of standard output went away (SIGPIPE)\n"
    "  128+n  ended by signal n; 129 also off the terminal in an orphaned\n"
    "         process group\n"
    "\n"
    "See bulls-and-cows(6).\n";

// The name as it can be shown on any terminal: bytes outside printable
// ASCII as "?".
std::string printable(std::string_view name) {
  std::string shown;
  for (const char c : name) shown.push_back(c >= ' ' && c <= '~' ? c : '?');
  return shown;
}

}  // namespace

std::optional<EarlyAnswer> answerCommandLine(const std::vector<std::string_view>& arguments) {
  if (arguments.empty() || (arguments.size() == 1 && arguments[0] == "--")) return std::nullopt;
  if (arguments.size() == 1 && arguments[0] == "--help")
    return EarlyAnswer{std::string(kHelp), {}, 0};
  if (arguments.size() == 1 && arguments[0] == "--version") {
    return EarlyAnswer{std::string(kVersion), {}, 0};
  }
  // Options do not combine: "--help --version" has size 2, matches no case above and ends here, as
  // does a single empty argument.
  return EarlyAnswer{{}, std::string(kUsage), 2};
}

EarlyAnswer refuseCodeset(std::string_view name) {
  return {{},
          "bulls-and-cows: " + std::string(kCodesetVariable) + "=" + printable(name) +
              " names no ASCII-compatible codeset that iconv knows\n",
          2};
}

}  // namespace program
