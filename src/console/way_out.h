#pragma once
// The ways out of a run. Restart, the normal end, a break and a fatal error
// never return to their caller: each throws one WayOut, which unwinds the
// game (releasing its texts) up to the single loop in program/ that runs the
// game and carries the way out through.

#include <cstdint>

#include "values/error_number.h"

namespace console {

// The place in the game's code from which a failing service was called,
// shown in the fatal report as two groups of four hexadecimal digits.
struct CallSite {
  std::uint16_t segment = 0;
  std::uint16_t offset = 0;
};

enum class WayOutKind {
  restart,     // begin the game again from its first step
  end,         // the normal end, exit status 0
  breakKey,    // Ctrl-C or Ctrl-Break read by the line editor
  fatalError,  // a service failed: report `error` at `site`, exit status 255
  hangUp,      // the terminal has gone away: nothing more is shown, read or written
};

struct WayOut {
  WayOutKind kind = WayOutKind::end;
  values::ErrorNumber error = values::ErrorNumber::none;
  CallSite site;
};

[[noreturn]] inline void leaveBy(WayOut way) {
  throw way;
}

[[noreturn]] inline void leaveBy(WayOutKind kind) {
  leaveBy(WayOut{kind, values::ErrorNumber::none, CallSite{}});
}

[[noreturn]] inline void raiseFatalError(values::ErrorNumber error, CallSite site) {
  leaveBy(WayOut{WayOutKind::fatalError, error, site});
}

}  // namespace console
