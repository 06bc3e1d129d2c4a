#include "program/program.h"

#include <optional>

#include "console/console.h"
#include "console/keys/key_watcher.h"
#include "console/line_input/read_line.h"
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

// The closing key wait, over the watched keyboard. Without a keyboard it
// returns at once.
class ClosingWait : public services::KeyWaiter {
 public:
  ClosingWait(console::Console& console, console::WatchedKeys* keys)
      : console_(console), keys_(keys) {}
  void waitForKey(std::int32_t seconds) override {
    if (keys_ == nullptr) return;
    console_.showCursor(false);
    console_.presentBeforeWait();
    console_.devices().output->flush();
    keys_->waitForKey(seconds);
  }

 private:
  console::Console& console_;
  console::WatchedKeys* keys_;
};

// The keyboard with the key watcher in front of it, when there is one.
struct Keyboard {
  Keyboard(const console::Devices& devices, console::Console& console) {
    if (devices.keys != nullptr) {
      watched.emplace(*devices.keys, state, console.state().printerEcho, devices.printer);
    }
  }
  console::WatchedKeys* keys() { return watched ? &*watched : nullptr; }

  console::KeyWatchState state;  // all flags clear at start; a restart keeps them
  std::optional<console::WatchedKeys> watched;
};

// Keys typed while standard output waits for a reader (a full pipe) are
// kept for the editor, so that the player is never stuck: a break among
// them gives the write up, and the editor then reads the break. Set for the
// run of the game only, since the keyboard goes with it.
class KeysWhileWriting {
 public:
  KeysWhileWriting(console::ByteOutput* output, console::WatchedKeys* keys) : output_(output) {
    if (output_ != nullptr && keys != nullptr) {
      output_->setKeysWhileWaiting([keys] { return keys->keepTyped(); });
    }
  }
  ~KeysWhileWriting() {
    if (output_ != nullptr) output_->setKeysWhileWaiting({});
  }
  KeysWhileWriting(const KeysWhileWriting&) = delete;
  KeysWhileWriting& operator=(const KeysWhileWriting&) = delete;

 private:
  console::ByteOutput* output_;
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
  Keyboard keyboard(devices, console);
  const KeysWhileWriting keysWhileWriting(devices.output, keyboard.keys());
  console::Devices watched = devices;
  watched.keys = keyboard.keys();
  console::LineInput input(watched, [&keyboard] {
    if (keyboard.watched) keyboard.watched->pollKeyRequests();
  });
  values::RandomGenerator random;
  GameLines lines(console, input);
  ClosingWait closingWait(console, keyboard.keys());
  services::Services services(console, lines, closingWait, random);
  ProgramState state;
  WaysOut exits(console, keyboard.keys(), state);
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
