#pragma once
// The console keyboard over the terminal. It reads the terminal one byte at
// a time and only as far as the key being asked for, so what is typed ahead
// stays in the terminal's own input queue: nothing typed after the last Enter
// is taken from the shell at exit. Every wait sleeps in the waiter; what the
// player sees meanwhile is presented by the caller first (the terminal
// session's tick), so a read is one step the caller can repeat: one wait,
// one byte.
//
// Its session with the terminal (keyboard_session.h) speaks the keyboard
// protocol and sets the keypad mode; the replies to its queries arrive among
// the keys and are handed to it here. The final key wait runs in plain mode
// and watches the queue without reading it (queue_watch.h), so the key that
// ends it stays queued as the plain key the shell expects.

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console/devices.h"
#include "platform/keys/key_decoder.h"
#include "platform/keys/keyboard_session.h"
#include "platform/keys/keypad_mode.h"
#include "platform/streams/codeset.h"
#include "platform/terminal/resize_report.h"
#include "platform/terminal/terminal.h"
#include "platform/waiter.h"

namespace platform {

class TtyKeyboard : public console::KeySource {
 public:
  using Sequences = std::vector<std::pair<std::string, console::KeyEvent>>;

  // Reads `terminal`, whose keys send `sequences` besides the forms the
  // decoder knows, and tells it whether the keyboard protocol's flags are
  // pushed, for its emergency restore; it waits in `waiter`. A terminal that
  // has hung up ends the program by the hang-up way out.
  TtyKeyboard(Terminal& terminal, Waiter& waiter, const Codeset& codeset,
              const Sequences& sequences = {});

  // Waits for keys, with no frame presented, and appends to `keys` those
  // held and those the read decodes, in order; none when signals arrive
  // first (their caller acts on them: the terminal session reads through
  // readStep()).
  void readKeys(std::vector<console::KeyEvent>& keys) override;
  // Appends the keys this keyboard decoded on its own (among the replies it
  // read) to `keys`, and holds none.
  void moveHeldTo(std::vector<console::KeyEvent>& keys);
  // One step of reading: waits for one byte (or the decoder's deadline) and
  // decodes it straight into `keys`. False when signals arrived instead, to
  // be acted on.
  bool readStep(std::vector<console::KeyEvent>& keys);
  // Whether bytes are known to be queued in the terminal: counted by the
  // last keyWaiting(), less the bytes read since. No system call.
  bool bytesKnownQueued() const { return knownQueued_ > 0; }
  // A key decoded on its own is held, or bytes wait in the terminal's queue.
  bool keyWaiting() override;
  // Drops the decoded keys and the terminal's queue.
  void discardTypeahead() override;
  // Watches the terminal's queue without reading it: returns when bytes
  // arrive on an empty queue or the queue grows, or at the limit, or when
  // signals arrive. It first
  // leaves the keypad mode and the keyboard protocol for good, and never
  // begins while a reply is owed: a reply that comes later still is read
  // and dropped, and then the key that ends the wait is read too.
  void waitForNewKey(std::optional<std::chrono::milliseconds> limit) override;
  // The first part of waitForNewKey(): the keypad mode and the protocol
  // left for good. False when the wait is over already: a key came right
  // behind the fence's reply.
  bool leaveForFinalWait();
  // Its second part: the replies still owed waited for until `end`; see
  // KeyboardSession::waitPastLateReplies().
  KeyboardSession::LateReplies waitPastLateReplies(Waiter::Deadline end) {
    if (!session_.owesReply()) return KeyboardSession::LateReplies::done;
    return session_.waitPastLateReplies(*this, end);
  }

  // The session with the terminal; see KeyboardSession.
  void askForProtocol(bool withCursorStyle = false) { session_.ask(withCursorStyle); }
  // The cursor style the terminal reported, once its answer has been read.
  std::optional<int> cursorStyle() const { return decoder_.cursorStyle(); }
  // True when a key came right behind the fence's reply (it is held). A
  // position report still owed is read first, so that its fence is not
  // taken for the protocol's.
  bool leaveProtocol(bool forGood) {
    drainPositionReport();
    return session_.leave(forGood, *this);
  }
  void comeBackToProtocol() { session_.comeBack(); }
  // For a stop: the flags popped with no fence. While the program still
  // holds the terminal's foreground (`foreground`) the bytes already queued
  // are read at once, the replies still owed as they come (for the fence's
  // limit at most), and what the protocol's forms gave is dropped; without
  // the foreground nothing is read, since a read would stop the program.
  void leaveProtocolForStop(bool foreground);
  void useKeypadMode(KeypadMode mode) { session_.useKeypadMode(std::move(mode)); }
  void enterKeypadMode() { session_.enterKeypadMode(); }
  // For good, or until comeBackToKeypadMode() (a stop).
  void leaveKeypadMode(bool forGood) { session_.leaveKeypadMode(forGood); }
  void comeBackToKeypadMode() { session_.comeBackToKeypadMode(); }

  static constexpr std::chrono::milliseconds kFenceLimit = KeyboardSession::kFenceLimit;
  // How long an answer of this terminal is waited for (see KeyboardSession).
  std::chrono::milliseconds fenceLimit() const { return session_.fenceLimit(); }

  // The cursor position reports asked for after a resize: while `report`
  // owes one, its form is read as a reply and handed to it with the fence
  // behind it, and a wait for keys ends when its hold does, so that the
  // frame it held is drawn. Null for none; it must outlive its use here.
  void watchPositionReports(ResizeReport* report) { report_ = report; }
  // Tells the emergency restore how many fences the position report owes;
  // called whenever a report is asked or its fence read.
  void noteReportFences() { session_.setOtherFencesOwed(report_ ? report_->fencesOwed() : 0); }
  // Whether the terminal still owes an answer: the keyboard protocol's or a
  // position report's fence.
  bool owesReply() const { return session_.owesReply() || positionReportOwed(); }

  // For the session, which reads through the keyboard while it waits for a
  // reply. Reads one byte and decodes it, handing the replies it completes
  // to the session; gives what read() gave.
  ssize_t readByte();
  // Whether the terminal has bytes to read before `end`, waiting in the
  // waiter for them.
  bool readableBy(Waiter::Clock::time_point end);
  // Whether at least `count` bytes are queued before `end`, waiting in the
  // waiter for them to arrive.
  bool queuedBy(int count, Waiter::Clock::time_point end);
  // readStep() for the replies: waits for one byte, or for `end` or the
  // decoder's deadline, whichever comes first, and decodes, holding the
  // keys. Signals end it (false) where it watches `signals`; else they are
  // left for the next wait that watches them (the fence's).
  bool readStepBy(Waiter::Deadline end, bool signals);
  // How many decoded keys are held, and whether a key was pressed (not
  // released) among those after the first `from`.
  std::size_t keysHeld() const { return held_.size(); }
  bool pressedSince(std::size_t from) const;
  // Whether the decoder holds the first bytes of a sequence.
  bool midSequence() const { return decoder_.pending(); }

 private:
  bool positionReportOwed() const { return report_ != nullptr && report_->owed(); }
  void handReplies();
  void drainPositionReport();
  ssize_t decodeByte(std::vector<console::KeyEvent>& keys);
  void readOneByte(std::vector<console::KeyEvent>& keys);
  bool stopIfInBackground() const;
  void expireHeld(std::vector<console::KeyEvent>& keys);
  void dropQueued();
  bool finishWait(Waiter::Woken woken, std::vector<console::KeyEvent>& keys);
  int queuedBytes() const;
  [[noreturn]] static void hangUp();

  static constexpr std::size_t kRoomForKeys = 64;

  int fd_;
  KeyDecoder decoder_;
  // Keys decoded while this keyboard read on its own (the replies, a
  // fence), not yet handed on; the keys its reader asks for are decoded
  // straight into the reader's queue.
  std::vector<console::KeyEvent> held_;
  Waiter& waiter_;
  KeyboardSession session_;
  ResizeReport* report_ = nullptr;
  int knownQueued_ = 0;  // bytes the last count found queued, less those read since
};

}  // namespace platform
