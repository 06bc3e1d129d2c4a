#pragma once
// The keyboard's conversation with the terminal: the keyboard protocol's
// query and the replies it brings (see keyboard_protocol.h), the fence that
// ends it, replies that come late, and the keypad-transmit mode (see
// keypad_mode.h). It writes what the protocol and the mode say to send; the
// replies arrive among the keys, so what it must read it reads through the
// keyboard it is given, which hands every reply back to handle().

#include <chrono>
#include <optional>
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
  // answer shows the terminal has the protocol. The time its device
  // attributes take to come back sets the fence's limit. With
  // `withCursorStyle` the request for the cursor's style goes in front, so
  // that the same device attributes fence its answer.
  void ask(bool withCursorStyle = false);
  // A reply the keyboard has read: the push follows the answer that asks
  // for it.
  void handle(TerminalReply reply);
  // Pops the flags and sends the fence, then reads and drops, through
  // `keys`, what arrives up to every reply still owed, for at most
  // fenceLimit(), and the replies that come right behind the fence's. For
  // good, or until comeBack() (a stop). True when a key came among those
  // replies: it was read, and is held by `keys`.
  bool leave(bool forGood, TtyKeyboard& keys);
  // For a stop: the pop alone, no fence and no reading.
  void leaveForStop() { send(protocol_.leaveForStop()); }
  // Reads, through `keys`, what arrives up to every reply still owed, for at
  // most fenceLimit(); the replies are taken, the keys held by `keys`.
  void readOwed(TtyKeyboard& keys);
  bool pushed() const { return protocol_.pushed(); }
  // After a stop: the flags pushed again where the terminal has them.
  void comeBack() { send(protocol_.comeBack()); }
  // Whether the terminal still owes a reply.
  bool owesReply() const { return protocol_.owesReply(); }
  // The fences of queries asked beside the protocol's (a resize's position
  // report), which the emergency restore waits for as well.
  void setOtherFencesOwed(int fences) {
    otherFences_ = fences;
    tellOwed();
  }
  // How the final wait's wait for late replies ended.
  enum class LateReplies {
    done,       // the replies came, or the terminal never answered the first query
    ended,      // a key came first, or `end`: the final wait is over
    signalled,  // signals came first: acted on by the caller, who waits again
  };
  // The final wait while a reply is still owed past the fence's limit (a
  // slow link): the terminal is read on through `keys` and the reply dropped
  // when it comes; a key pressed meanwhile ends the wait, since it cannot be
  // left queued.
  LateReplies waitPastLateReplies(TtyKeyboard& keys, Waiter::Deadline end);

  void useKeypadMode(KeypadMode mode) { keypad_ = std::move(mode); }
  void enterKeypadMode() { write(keypad_.enter()); }
  void leaveKeypadMode(bool forGood) { write(keypad_.leave(forGood)); }
  void comeBackToKeypadMode() { write(keypad_.comeBack()); }

  // How long the fence waits for its answer: three times the round trip of
  // the first query, within kFenceLimit and kLongestFence; kFenceLimit where
  // the query has not been answered.
  std::chrono::milliseconds fenceLimit() const { return fenceLimitFor(roundTrip_); }
  static std::chrono::milliseconds fenceLimitFor(std::optional<std::chrono::nanoseconds> trip);

  static constexpr std::chrono::milliseconds kFenceLimit{300};
  static constexpr std::chrono::milliseconds kLongestFence{2000};
  // How soon after the fence's reply another counts as coming right behind
  // it, and the shortest reply there is (`CSI ? 1 c`).
  static constexpr std::chrono::milliseconds kRightBehind{25};
  static constexpr int kShortestReply = 5;

 private:
  bool dropRepliesBehind(TtyKeyboard& keys);
  void send(const std::string& bytes);
  void tellOwed();
  void write(const std::string& bytes);

  Terminal& terminal_;
  int fd_;
  KeyboardProtocol protocol_;
  std::chrono::steady_clock::time_point askedAt_;
  std::optional<std::chrono::nanoseconds> roundTrip_;  // of the first query, once answered
  int otherFences_ = 0;  // fences owed to queries beside the protocol's
  bool silent_ = false;  // the first query went unanswered through a whole fence
  KeypadMode keypad_;
};

}  // namespace platform
