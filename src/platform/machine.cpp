#include "platform/machine.h"

#include <errno.h>

#include <cstring>

#include "platform/local_clock.h"
#include "platform/printer/standard_printer.h"
#include "platform/process.h"
#include "platform/signals.h"
#include "platform/streams/fd_streams.h"
#include "platform/streams/standard_streams.h"
#include "platform/terminal/crash_restore.h"
#include "platform/waiter.h"

namespace platform {
namespace {

// SIGCHLD at its default action, so that the printer's child can be waited
// for; SIGPIPE ignored, so that each writer decides what a closed pipe
// means. Whether SIGPIPE was ignored already.
bool takeProcessSignals() {
  defaultChildSignal();
  return ignoreBrokenPipe();
}

// The terminal's restore, for the signals that end or stop the program.
SignalWatch::Restore restoreOf(TerminalSession& session) {
  return [&session](bool forStop) {
    if (Terminal* terminal = session.terminal()) {
      if (forStop) {
        terminal->restoreForStop();
      } else {
        terminal->restore();
      }
    }
  };
}

int terminalFd(TerminalSession& session) {
  return session.hasTerminal() ? session.terminal()->fd() : -1;
}

// A crash cannot wait for the program: its handler puts the terminal back
// with async-signal-safe calls. True when there is a terminal to restore.
bool restoreOnCrash(TerminalSession& session) {
  if (!session.hasTerminal()) return false;
  installCrashRestore(*session.terminal());
  return true;
}

std::string watchRefusal(int error) {
  return std::string("bulls-and-cows: the terminal's signals cannot be watched: ") +
         std::strerror(error) + "\n";
}

}  // namespace

// Built in the order of the members, taken apart in reverse.
struct Machine::Parts {
  Parts(TerminalSession& session, const std::optional<StreamCodeset>& codeset)
      : brokenPipeIgnored(takeProcessSignals()),
        crashRestore(restoreOnCrash(session)),
        signals(terminalFd(session), restoreOf(session), brokenPipeIgnored),
        output(1, waiter, &signals),
        input(0, waiter, &output, &signals),
        streams(output, input, codeset),
        clock(waiter, &signals),
        printer(waiter),
        screen(session.width(), session.rows()) {}

  // SIGPIPE as the program found it: a gone reader then ends the game as it
  // ends a filter.
  bool brokenPipeIgnored;
  bool crashRestore;
  Waiter waiter;
  // Signals are watched before the terminal goes into raw mode, so that
  // none can leave it raw.
  SignalWatch signals;
  FdOutput output;
  FdInput input;
  StandardStreams streams;
  LocalClock clock;
  StandardPrinter printer;
  console::Screen screen;
};

Machine::Machine(const std::optional<StreamCodeset>& codeset)
    : refusal_(session_.screenRefusal()), codeset_(codeset) {
  // A terminal that cannot show the screen is left as it was found.
  if (!refusal_.empty()) return;
  parts_ = std::make_unique<Parts>(session_, codeset);
  Parts& p = *parts_;
  // What puts the terminal back on every way out is made before the
  // terminal is touched; without it (no descriptor left) the game does not
  // start, and the terminal stays as it was.
  if (session_.hasTerminal() && (!p.waiter.hasSet() || !p.signals.watching())) {
    refusal_ = watchRefusal(errno);
    return;
  }
  p.waiter.watchSignals(p.signals.fd());
  p.signals.beforeAttach();
  session_.attach(p.screen, p.waiter, p.signals);
  // Keys typed while the output waits on a reader are taken, so that a break
  // still ends a game whose output nobody reads.
  if (session_.keyboard() != nullptr && session_.inputIsConsole() && !session_.outputIsConsole()) {
    p.output.watchKeyboard(session_.terminal()->fd());
  }

  devices_.screen = &p.screen;
  devices_.output = &p.streams.output();
  devices_.printer = &p.printer;
  devices_.clock = &p.clock;
  devices_.keys = session_.keyboard();
  devices_.display = session_.display();
  devices_.outputIsStream = !session_.outputIsConsole();
  devices_.inputIsStream = !session_.inputIsConsole();
  if (devices_.inputIsStream) devices_.input = &p.streams.input();
}

// The terminal is put back while what its undos use (the waiter) is there.
Machine::~Machine() {
  session_.restore();
}

int Machine::refuse() const {
  writeAll(2, refusal_);
  return 1;
}

std::optional<std::string> Machine::no87() const {
  auto no87 = environmentValue("NO87");
  if (no87 && codeset_) no87 = codeset_->textOf(*no87);
  return no87;
}

int Machine::finish(int exitStatus, int row, int column, bool hungUp) {
  if (hungUp) session_.hangUp();
  parts_->streams.finish();
  // Signals that came while output was written are acted on before the last
  // frame, which a resize changes.
  parts_->signals.serve();
  session_.finish(row, column);
  // From the last frame on, signals wait until the terminal is back and
  // the printer done: they take their default action when the watch ends.
  parts_->waiter.watchSignals(-1);
  session_.restore();
  parts_->printer.finish();
  return withWriteError(parts_->output.writeError(), exitStatus);
}

}  // namespace platform
