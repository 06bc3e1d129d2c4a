/*
 * Hands terminfo source to tic through the shell and keeps the source, log and compiled entries in
 * one folder; a scoped object then points TERMINFO, for this process and children started
 * meanwhile, at a given path.
 */
#include "support/odd_terminfo.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace support {
namespace {

// Each override stands before use=, because the first setting of a capability wins.
constexpr const char* kSource =
    "bc-string-ss|Ss takes its parameter as a string,\n"
    "\tSs=\\E[%p1%s q, use=xterm-256color,\n"
    "bc-string-setaf|setaf and setab take theirs as strings,\n"
    "\tsetaf=\\E[3%p1%sm, setab=\\E[4%p1%lm, use=xterm-256color,\n"
    "bc-string-cup|cup takes its parameters as strings,\n"
    "\tcup=\\E[%i%p1%s;%p2%sH, use=xterm-256color,\n"
    "bc-padded|cup and sgr0 with three seconds of padding,\n"
    "\tcup=\\E[%i%p1%d;%p2%dH$<3000>, sgr0=\\E(B\\E[m$<3000>, use=xterm-256color,\n"
    "bc-no-el-ind|moves the cursor, but blanks no row's end and scrolls nothing,\n"
    "\tam, cols#80, lines#24, clear=\\E[H\\E[J, cr=\\r, cup=\\E[%i%p1%d;%p2%dH,\n";

}  // namespace

OddTerminfo::OddTerminfo() {
  folder_.write("odd.src", kSource);
  // Without -x, tic would drop Ss, which is not a predefined capability.
  const std::string command = "tic -x -o '" + folder_.path() + "' '" + folder_.file("odd.src") +
                              "' >'" + folder_.file("tic.log") + "' 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << readFile(folder_.file("tic.log"));
}

TerminfoFolder::TerminfoFolder(const std::string& path) {
  if (const char* previous = std::getenv("TERMINFO")) {
    had_ = true;
    // Copied before setenv, which may invalidate the pointer getenv gave.
    previous_ = previous;
  }
  ::setenv("TERMINFO", path.c_str(), 1);
}

TerminfoFolder::~TerminfoFolder() {
  // An empty TERMINFO comes back empty, an unset one unset.
  if (had_) {
    ::setenv("TERMINFO", previous_.c_str(), 1);
  } else {
    ::unsetenv("TERMINFO");
  }
}

}  // namespace support
