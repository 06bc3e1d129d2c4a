#include "platform/terminal/crash_restore.h"

#include <signal.h>

#include <atomic>

namespace platform {
namespace {

// Signals of a fault in the program itself, which cannot wait: blocking them
// would not even stop the kernel from ending the process.
constexpr int kCrashSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS};

// The terminal the crash handler puts back. A signal handler can reach
// nothing but what is stored where it can find it, so this is the one
// program-wide variable: set before the handlers are installed, read only by
// them.
std::atomic<const Terminal*> crashTerminal{nullptr};

void onCrash(int signal) {
  if (const Terminal* terminal = crashTerminal.load()) terminal->emergencyRestore();
  // The handler was reset to the default action on entry; the signal raised
  // again is taken as soon as the handler returns, and ends the process.
  ::raise(signal);
}

}  // namespace

void installCrashRestore(const Terminal& terminal) {
  crashTerminal.store(&terminal);
  struct sigaction action {};
  action.sa_handler = onCrash;
  action.sa_flags = SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (int signal : kCrashSignals) ::sigaction(signal, &action, nullptr);
}

}  // namespace platform
