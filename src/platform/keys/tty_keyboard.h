#pragma once
// The console keyboard over the terminal. It reads the terminal one byte at
// a time and only as far as the key being asked for, so what is typed ahead
// stays in the terminal's own input queue: nothing typed after the last Enter
// is taken from the shell at exit. Every wait sleeps in the waiter, which
// presents the frame before it blocks.
//
// It also speaks the keyboard protocol with the terminal (see
// keyboard_protocol.h): the replies to its queries arrive among the keys and
// are taken here, and the final key wait runs in plain mode, so the key that
// ends it stays queued as the plain key the shell expects.

#include <sys/types.h>

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console/devices.h"
#include "platform/keys/key_decoder.h"
#include "platform/keys/keyboard_protocol.h"
#include "platform/keys/keypad_mode.h"
#include "platform/streams/codeset.h"
#include "platform/waiter.h"

namespace platform {

class TtyKeyboard : public console::KeySource {
 public:
  using Sequences = std::vector<std::pair<std::string, console::KeyEvent>>;

  // Reads the terminal open at `fd`, whose keys send `sequences` besides the
  // forms the decoder knows; it waits in `waiter`.
  TtyKeyboard(int fd, Waiter& waiter, const Codeset& codeset, const Sequences& sequences = {});

  console::KeyEvent readKey() override;
  // A decoded key is held, or bytes wait in the terminal's queue.
  bool keyWaiting() override;
  // Drops the decoded keys and the terminal's queue.
  void discardTypeahead() override;
  // Watches the terminal's queue without reading it: returns when bytes
  // arrive on an empty queue or the queue grows, or at the limit. It first
  // leaves the keypad mode and the keyboard protocol for good, and never begins while a reply is
  // owed: a reply that comes later still is read and dropped, and then the
  // key that ends the wait is read too.
  void waitForNewKey(std::optional<std::chrono::milliseconds> limit) override;
  // Reads all that the terminal has queued, and gives it decoded with the
  // keys held before it. Unlike readKey() this empties the terminal's queue:
  // for the keys typed while output waits on a reader that never comes.
  std::vector<console::KeyEvent> takeTyped() override;

  // Sends the keyboard protocol's query; the flags are pushed when the
  // answer shows the terminal has the protocol.
  void askForProtocol();
  // Pops the flags and sends the fence, then reads and drops what arrives up
  // to every reply still owed, for at most kFenceLimit. For good, or until
  // comeBackToProtocol() (a stop).
  void leaveProtocol(bool forGood);
  // After a stop: the flags pushed again where the terminal has them.
  void comeBackToProtocol();
  // The terminal's keypad-transmit mode, with the entry's smkx and rmkx:
  // turned on by enterKeypadMode(), off by leaveKeypadMode() and, for good,
  // before the final key wait.
  void useKeypadMode(KeypadMode mode) { keypad_ = std::move(mode); }
  void enterKeypadMode() { writeKeypad(keypad_.enter()); }
  // For good, or until comeBackToKeypadMode() (a stop).
  void leaveKeypadMode(bool forGood) { writeKeypad(keypad_.leave(forGood)); }
  void comeBackToKeypadMode() { writeKeypad(keypad_.comeBack()); }

  // Runs with true when the flags are pushed and false when popped.
  void setProtocolChanged(std::function<void(bool)> onChange) {
    onProtocolChange_ = std::move(onChange);
  }

  static constexpr std::chrono::milliseconds kFenceLimit{300};

  // Runs when the terminal has hung up or fails; it should not return (if it
  // does, the process ends as a hang-up ends it).
  void setHangUpHandler(std::function<void()> onHangUp) { onHangUp_ = std::move(onHangUp); }

 private:
  void step();
  void readOneByte();
  ssize_t takeByte();
  void expireHeld();
  void takeReplies();
  void send(const std::string& bytes);
  void writeKeypad(const std::string& bytes);
  void dropUntilReplies(std::chrono::steady_clock::time_point end);
  bool waitPastLateReplies(Waiter::Deadline end);
  void dropQueued();
  void takeWoken(Waiter::Woken woken);
  int queuedBytes() const;
  bool readableWithoutBytes() const;
  [[noreturn]] void hangUp();

  int fd_;
  KeyDecoder decoder_;
  std::deque<console::KeyEvent> keys_;  // decoded, not yet read
  std::vector<console::KeyEvent> decoded_;
  Waiter& waiter_;
  std::function<void()> onHangUp_;
  KeyboardProtocol protocol_;
  KeypadMode keypad_;
  std::function<void(bool)> onProtocolChange_;
};

}  // namespace platform
