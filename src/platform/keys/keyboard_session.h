#pragma once
// The keyboard's conversation with the terminal: the keyboard protocol's
// query and the replies it brings (see keyboard_protocol.h), the fence that
// ends it, replies that come late, and the keypad-transmit mode (see
// keypad_mode.h). It writes what the protocol and the mode say to send; the
// replies arrive among the keys, so what it must read it reads through the
// keyboard it is given, which hands every reply back to take().

#include <chrono>
#include <string>
#include <utility>

#include "platform/keys/key_decoder.h"
#include "platform/keys/keyboard_protocol.h"
#include "platform/keys/keypad_mode.h"
#include "platform/terminal/terminal.h"
#include "platform/waiter.h"

namespace platform {

class TtyKeyboard;

class KeyboardSession {
 public:
  // Talks to `terminal`, and tells it whether the protocol's flags are
  // pushed, for its emergency restore.
  explicit KeyboardSession(Terminal& terminal) : terminal_(terminal), fd_(terminal.fd()) {}

  // Sends the keyboard protocol's query; the flags are pushed when the
  // answer shows the terminal has the protocol.
  void ask() { send(protocol_.query()); }
  // A reply the keyboard has read: the push follows the answer that asks
  // for it.
  void take(TerminalReply reply) { send(protocol_.take(reply)); }
  // Pops the flags and sends the fence, then reads and drops, through
  // `keys`, what arrives up to every reply still owed, for at most
  // kFenceLimit. For good, or until comeBack() (a stop).
  void leave(bool forGood, TtyKeyboard& keys);
  // After a stop: the flags pushed again where the terminal has them.
  void comeBack() { send(protocol_.comeBack()); }
  // Whether the terminal still owes a reply.
  bool owesReply() const { return protocol_.owesReply(); }
  // The final wait while a reply is still owed past the fence's limit (a
  // slow link): the terminal is read on through `keys` and the reply dropped
  // when it comes; a key pressed meanwhile ends the wait, since it cannot be
  // left queued. True when the reply came first, false at the key or `end`.
  bool waitPastLateReplies(TtyKeyboard& keys, Waiter::Deadline end);

  void useKeypadMode(KeypadMode mode) { keypad_ = std::move(mode); }
  void enterKeypadMode() { write(keypad_.enter()); }
  void leaveKeypadMode(bool forGood) { write(keypad_.leave(forGood)); }
  void comeBackToKeypadMode() { write(keypad_.comeBack()); }

  static constexpr std::chrono::milliseconds kFenceLimit{300};

 private:
  void send(const std::string& bytes);
  void write(const std::string& bytes);

  Terminal& terminal_;
  int fd_;
  KeyboardProtocol protocol_;
  KeypadMode keypad_;
};

}  // namespace platform
