#include "program/program.h"

#include <optional>

#include "console/console.h"
#include "console/console_input.h"
#include "game/game_flow.h"
#include "program/messages.h"
#include "program/ways_out.h"
#include "services/services.h"
#include "values/random.h"

namespace program {

namespace {

void writeNo87(const console::Devices& devices, const Environment& environment) {
  if (!environment.no87) return;
  const std::string message = no87Message(*environment.no87);
  if (message.empty()) return;
  devices.output->write(message);
  devices.output->flush();
}

int takeWayOut(const console::WayOut& way, WaysOut& exits) {
  switch (way.kind) {
    case console::WayOutKind::breakKey:
      return exits.breakProgram();
    case console::WayOutKind::fatalError:
      return exits.reportFatalError(way.error, way.site);
    default:
      return exits.endProgram();
  }
}

// The way out taken, up to the last output, which goes while keys may still
// give its write up.
ProgramEnd leave(const console::WayOut& way, WaysOut& exits, console::Console& console) {
  const int status = takeWayOut(way, exits);
  console.devices().output->flush();
  return {status, console.state().cursorRow, console.state().cursorColumn};
}

}  // namespace

ProgramEnd startProgram(const console::Devices& devices, const Environment& environment) {
  writeNo87(devices, environment);
  console::Console console(devices);
  console::ConsoleInput input(console);
  values::RandomGenerator random;
  services::Services services(console, input, random);
  ProgramState state;
  WaysOut exits(console, input.keyboard(), state);
  // A hang-up can come on the way out too (the hold's key, the last
  // output), so that is taken inside the one catch as well.
  std::optional<console::WayOut> leaving;
  for (;;) {
    try {
      if (leaving) return leave(*leaving, exits, console);
      game::GameState game;  // every variable of the game cleared
      game::playGame(services, game);
    } catch (const console::WayOut& way) {
      if (way.kind == console::WayOutKind::hangUp) return {.hungUp = true};
      if (way.kind != console::WayOutKind::restart) leaving = way;
    }
  }
}

}  // namespace program
