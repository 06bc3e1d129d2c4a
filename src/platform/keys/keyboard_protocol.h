#pragma once
// Whether the terminal takes the keyboard protocol (kitty's), and what to
// send it. With the protocol the terminal reports every key as an escape
// sequence, with its releases, the modifier keys alone, Pause and Print
// Screen: the keys the key watcher needs. Without it nothing changes.
//
// At start the program asks `CSI ? u` and then `CSI c`. Every terminal
// answers the second (the primary device attributes); one that has the
// protocol answers the first before it. So a flags reply seen before a DA
// reply means the protocol is there, and flags 31 are pushed: every key as
// an escape code, event types, alternate keys, associated text. The answers
// are never waited for: they are read among the keys.
//
// Every way out pops the flags and sends `CSI c` once more as a fence: what
// arrives up to its reply (keys typed under the protocol, late replies) is
// read and dropped, so no protocol byte is left for the shell.
//
// This class only keeps the state and says which bytes to send; the
// keyboard does the reading and writing.

#include <string>

#include "platform/keys/key_decoder.h"

namespace platform {

class KeyboardProtocol {
 public:
  static constexpr const char* kQuery = "\x1b[?u\x1b[c";
  static constexpr const char* kPush = "\x1b[>31u";
  static constexpr const char* kPop = "\x1b[<u";
  static constexpr const char* kFence = "\x1b[c";

  // The query to send at start; a DA reply is owed from now on.
  std::string query();
  // Takes a reply; gives what to send in answer (the push, or nothing).
  std::string take(TerminalReply reply);
  // Leaves the protocol: gives the pop and the fence when the flags are
  // pushed, nothing otherwise. For good (the final key wait, the end), or
  // until comeBack() (a stop): no reply then pushes the flags meanwhile.
  std::string leave(bool forGood);
  // For a stop: the pop alone, with no fence, since the shell may be
  // reading the terminal already and would receive its answer.
  std::string leaveForStop();
  // After a stop: the push again, when the terminal has the protocol.
  std::string comeBack();

  bool pushed() const { return pushed_; }
  // Whether DA replies are still to come; what arrives before them is
  // answers or keys typed under the protocol.
  bool owesReply() const { return owed_ > 0; }
  int owedReplies() const { return owed_; }

 private:
  enum class Wanted { yes, notNow, never };

  std::string push();

  int owed_ = 0;            // DA replies still to come
  bool flagsSeen_ = false;  // a flags reply came since the last DA reply
  bool supported_ = false;  // the terminal answered the flags query
  bool pushed_ = false;
  Wanted wanted_ = Wanted::yes;
};

}  // namespace platform
