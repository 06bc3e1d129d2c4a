#pragma once
// Signal sets as the kernel has them, for every signal from 1 to SIGRTMAX.
// The C library keeps 32 and 33 for itself: its sigaddset, sigprocmask and
// sigaction refuse them, yet their default action ends the process like any
// real-time signal. Blocking them and reading them from the signal
// descriptor therefore goes through the kernel's own calls.

#include <sys/types.h>

#include <cstdint>

namespace platform {

// Bit n - 1 stands for signal n.
using KernelSignals = std::uint64_t;

constexpr KernelSignals signalBit(int signal) {
  return KernelSignals{1} << (signal - 1);
}

// Adds `set` to the blocked signals; the mask found before into `before`.
bool blockSignals(KernelSignals set, KernelSignals* before);
// Takes `set` out of the blocked signals.
bool unblockSignals(KernelSignals set);
// signalfd() over the kernel's set: a new descriptor for -1, else `fd`
// changed to read `set`; -1 when it cannot.
int signalDescriptorFor(int fd, KernelSignals set);
// Whether the signal's action is to ignore it, 32 and 33 included.
bool signalIgnored(int signal);
// Sends `signal` to the process itself.
void raiseSignal(int signal);
// The signals pending for the process or its thread, 32 and 33 included.
KernelSignals pendingSignals();

}  // namespace platform
