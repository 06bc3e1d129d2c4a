#include "platform/machine.h"

#include <errno.h>

#include <cstring>

#include "platform/local_clock.h"
#include "platform/printer/standard_printer.h"
#include "platform/process.h"
#include "platform/signals.h"
#include "platform/streams/fd_streams.h"
#include "platform/streams/standard_streams.h"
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

std::string watchRefusal(int error) {
  return std::string("bulls-and-cows: the terminal's signals cannot be watched: ") +
         std::strerror(error) + "\n";
}

}  // namespace

// Built in the order of the members, taken apart in reverse.
struct Machine::Parts {
  Parts(TerminalSession& session, const std::optional<StreamCodeset>& codeset)
      : brokenPipeIgnored(takeProcessSignals()),
        signals(session, brokenPipeIgnored),
        output(1, waiter, &signals),
        input(0, waiter, &output),
        streams(output, input, codeset),
        clock(waiter),
        printer(waiter),
        screen(session.width(), session.rows()) {}

  // SIGPIPE as the program found it: a gone reader then ends the game as it
  // ends a filter.
  bool brokenPipeIgnored;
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
  p.waiter.serveSignals(&p.signals);
  p.signals.beforeAttach();
  session_.attach(p.screen, p.waiter);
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
  parts_->waiter.takeSignals();
  session_.finish(row, column);
  // From the last frame on, signals wait until the terminal is back and
  // the printer done: they take their default action when the watch ends.
  parts_->waiter.serveSignals(nullptr);
  session_.restore();
  parts_->printer.finish();
  return withWriteError(parts_->output.writeError(), exitStatus);
}

}  // namespace platform
