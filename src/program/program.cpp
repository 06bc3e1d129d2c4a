#include "program/program.h"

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

}  // namespace

ProgramEnd startProgram(const console::Devices& devices, const Environment& environment) {
  writeNo87(devices, environment);
  console::Console console(devices);
  console::ConsoleInput input(console);
  values::RandomGenerator random;
  services::Services services(console, input, random);
  ProgramState state;
  WaysOut exits(console, input.keyboard(), state);
  for (;;) {
    game::GameState game;  // every variable of the game cleared
    try {
      game::playGame(services, game);
    } catch (const console::WayOut& way) {
      if (way.kind == console::WayOutKind::restart) continue;
      const int status = takeWayOut(way, exits);
      // The last output goes while keys may still give its write up.
      devices.output->flush();
      return {status, console.state().cursorRow, console.state().cursorColumn};
    }
  }
}

}  // namespace program
