#pragma once
// The key watcher: it sees every key event before the line editor or any
// other reader of the keyboard does. It ends the closing key wait at the
// first key press, swallows the keys of a pause and records two requests that
// line input carries out while it waits for keys: the pause (Ctrl-Num Lock)
// and the switch of the printer copy (Ctrl-PrtSc).
//
// A plain terminal reports neither a modifier key alone nor Num Lock, Scroll
// Lock, Pause or Print Screen, so there the pause and the printer copy are
// never asked for; under the kitty keyboard protocol they all arrive. The
// watcher works on whatever events its key source does report.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "console/devices.h"
#include "console/keys/key_event.h"

namespace console {

// The flags the watcher shares with the program, one set for the whole run,
// all clear at start. A restart leaves them as they are.
struct KeyWatchState {
  bool waitingForKey = false;       // set by waitForKey, cleared at the first key press
  bool requestPending = false;      // set with any request, taken by pollKeyRequests
  bool pauseRequest = false;        // the pause is to be switched on or off
  bool printerEchoRequest = false;  // the printer copy is to be switched on or off
  bool paused = false;              // a pause is in force; switched only by pollKeyRequests

  friend bool operator==(const KeyWatchState&, const KeyWatchState&) = default;
};

// What becomes of a key event once the watcher has seen it.
enum class KeyFate {
  passedOn,   // it goes on to the keyboard's readers
  swallowed,  // it never reaches them
};

// The watcher's rules for one key event, applied to `state`.
KeyFate keyWatcher(KeyWatchState& state, const KeyEvent& key);

// The wait limit of waitForKey for a count of seconds: 18 ticks of the 18.2 Hz
// timer a second and one more every 5 seconds; none for counts up to 0 and
// from 131,072 on.
std::optional<std::chrono::nanoseconds> keyWaitLimit(std::int32_t seconds);

// The keyboard as the program reads it: each key event taken from `source`
// goes through keyWatcher, and only the keys passed on are handed out. The
// source is read only as far as the key asked for, so what is typed after it
// stays with the source. The keys come in batches into one queue kept here,
// which the source decodes straight into; the watcher looks at them one at
// a time, as they are asked for, so that a request carried out between two
// keys of a batch (a pause) acts on the keys behind it as if they had come
// one by one.
class WatchedKeys {
 public:
  // `printerEcho` is the console's flag that the printer copy switches;
  // `printer`, when given, is told when the copy is switched off; `display`,
  // when given, is presented before a flush waits for its reader.
  WatchedKeys(KeySource& source, KeyWatchState& state, bool& printerEcho,
              Printer* printer = nullptr, Display* display = nullptr);

  // The next key passed on, waiting for it; while it waits, the requests of
  // the keys swallowed meanwhile are carried out, as line input does.
  KeyEvent readKey();
  // The next key passed on, waiting for it, with the requests left recorded:
  // the reading of the hold for a key before the program ends.
  KeyEvent readKeyOnly();
  bool keyWaiting();
  void discardTypeahead();

  // Takes the keys typed so far from the source, through the watcher, and
  // keeps those passed on for the readers, in order; whether a break
  // (Ctrl-C, Ctrl-Break) is among them.
  bool keepTyped();
  // Flushes `output`; keys typed while it waits for room (a full pipe
  // nobody reads) are kept for the readers, so that the player is never
  // stuck, and a break among them drops the output for good. Before it
  // waits, and again after signals woke it, the display is presented.
  void flushOutput(ByteOutput& output);

  // Carries out the recorded requests: switches the printer copy and the
  // pause; while a pause is in force, holds here until a key ends it.
  void pollKeyRequests();
  // The closing key wait: returns at the first key pressed after the call,
  // which stays unread, or once the limit of `seconds` has passed.
  void waitForKey(std::int32_t seconds);

 private:
  KeyEvent next(bool carryOutRequests);
  bool passedWaiting() const { return passed_ > head_; }
  bool unseenWaiting() const { return passed_ < queue_.size(); }
  void watchOne();

  static constexpr std::size_t kRoomForKeys = 256;

  KeySource& source_;
  KeyWatchState& state_;
  bool& printerEcho_;
  Printer* printer_;
  Display* display_;
  // The keys read from the source and not yet handed out: from head_ to
  // passed_ those the watcher passed on, after them those it has not seen.
  std::vector<KeyEvent> queue_;
  std::size_t head_ = 0;
  std::size_t passed_ = 0;
};

}  // namespace console
