#include "program/program.h"

#include <cmath>

#include "console/console.h"
#include "console/read_line.h"
#include "game/game_flow.h"
#include "program/messages.h"
#include "program/ways_out.h"
#include "services/services.h"
#include "values/random.h"

namespace program {

namespace {

// The game's line input: the empty prompt, "? " and one text item.
class GameLines : public services::LineReader {
 public:
  GameLines(console::Console& console, console::LineInput& input)
      : console_(console), input_(input) {}
  values::Text readLine(console::CallSite site) override {
    return console::readLine(console_, input_, console::InputRequest{}, site);
  }

 private:
  console::Console& console_;
  console::LineInput& input_;
};

// The closing key wait: ends at the next key pressed; with a count of 1 to
// 131,071 seconds also after 18 ticks a second and one more every 5 seconds
// of the 18.2 Hz timer. Without a keyboard it returns at once.
class ClosingWait : public services::KeyWaiter {
 public:
  explicit ClosingWait(console::Console& console) : console_(console) {}
  void waitForKey(std::int32_t seconds) override {
    console::KeySource* keys = console_.devices().keys;
    if (keys == nullptr) return;
    console_.showCursor(false);
    console_.present();
    console_.devices().output->flush();
    keys->waitForNewKey(limitOf(seconds));
  }

 private:
  static std::optional<std::chrono::milliseconds> limitOf(std::int32_t seconds) {
    if (seconds <= 0 || seconds >= 131072) return std::nullopt;
    const double ticks = 18.0 * seconds + std::nearbyint(seconds / 5.0);
    return std::chrono::milliseconds(static_cast<long long>(std::ceil(ticks * 1000.0 / 18.2)));
  }
  console::Console& console_;
};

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
  console::LineInput input(devices);
  values::RandomGenerator random;
  GameLines lines(console, input);
  ClosingWait closingWait(console);
  services::Services services(console, lines, closingWait, random);
  ProgramState state;
  WaysOut exits(console, state);
  for (;;) {
    game::GameState game;  // every variable of the game cleared
    try {
      game::playGame(services, game);
    } catch (const console::WayOut& way) {
      if (way.kind == console::WayOutKind::restart) continue;
      const int status = takeWayOut(way, exits);
      return {status, console.state().cursorRow, console.state().cursorColumn};
    }
  }
}

}  // namespace program
