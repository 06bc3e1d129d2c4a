#pragma once
// The restore of the terminal on a crash (SIGSEGV, SIGABRT, SIGBUS, SIGFPE,
// SIGILL, SIGTRAP, SIGSYS): these cannot wait for the program, so their
// handler puts the terminal back with async-signal-safe calls only
// (Terminal::emergencyRestore()), then the process dies by the signal.

#include "platform/terminal/terminal.h"

namespace platform {

// Installs the handlers for `terminal`, which must outlive the process's
// use of them.
void installCrashRestore(const Terminal& terminal);

}  // namespace platform
