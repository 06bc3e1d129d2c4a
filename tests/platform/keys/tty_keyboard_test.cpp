#include "platform/keys/tty_keyboard.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "console/keys/key_watcher.h"
#include "console/way_out.h"
#include "platform/terminal/terminal.h"
#include "support/key_names.h"
#include "support/key_reader.h"
#include "support/pty.h"

namespace {

using console::Key;
using console::KeyEvent;
using platform::TtyKeyboard;
using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// A keyboard reading a pseudo-terminal in raw mode.
class KeyboardTest : public testing::Test {
 protected:
  KeyboardTest()
      : terminal_(::dup(pty.slave())), keyboard(terminal_, waiter, platform::Codeset::utf8()) {
    EXPECT_TRUE(terminal_.enterRawMode());
  }

  // Types `bytes` from another thread after `delay`.
  void typeLater(std::string bytes, milliseconds delay) {
    typist_ = std::thread([this, bytes, delay] {
      std::this_thread::sleep_for(delay);
      pty.send(bytes);
    });
  }
  void joinTypist() {
    if (typist_.joinable()) typist_.join();
  }
  void TearDown() override { joinTypist(); }
  int queued() const { return support::queuedBytes(pty.slave()); }

  support::Pty pty;
  platform::Terminal terminal_;
  platform::Waiter waiter;
  TtyKeyboard keyboard;
  support::KeyReader reader{keyboard};
  std::thread typist_;
};

KeyEvent character(console::Byte code) {
  return console::characterKey(code);
}

TEST_F(KeyboardTest, ReadsOnlyAsFarAsTheKeyAskedFor) {
  pty.type("12\r34");
  EXPECT_EQ(reader.next(), character('1'));
  EXPECT_EQ(reader.next(), character('2'));
  EXPECT_EQ(reader.next(), character(13));
  EXPECT_EQ(queued(), 2) << "what follows the Enter stays in the terminal's queue";
  EXPECT_TRUE(keyboard.keyWaiting());
  EXPECT_EQ(reader.next(), character('3'));
  EXPECT_EQ(reader.next(), character('4'));
  EXPECT_FALSE(keyboard.keyWaiting());
}

TEST_F(KeyboardTest, SequencesAndALoneEscAreDecidedOnTheClock) {
  pty.type("\x1b[A\xd0\x91");  // Up, then a Cyrillic letter in UTF-8
  EXPECT_EQ(reader.next(), console::namedKey(Key::up));
  EXPECT_EQ(reader.next(), character(0x81));

  // A sequence whose bytes come apart, well within the timeout.
  typeLater("[B", milliseconds(5));
  pty.type("\x1b");
  EXPECT_EQ(reader.next(), console::namedKey(Key::down));
  joinTypist();

  // A lone Esc becomes the Esc key once the timeout has passed.
  const auto start = Clock::now();
  pty.type("\x1b");
  EXPECT_EQ(reader.next(), character(27));
  EXPECT_GE(Clock::now() - start, platform::KeyDecoder::kEscapeTimeout);
}

// The caller presents a frame before a read unless bytes are known to be
// queued: keys typed ahead come without a frame between them, and the
// count costs no system call of its own.
TEST_F(KeyboardTest, BytesCountedAsQueuedAreKnownUntilTheyAreRead) {
  pty.type("ab");
  EXPECT_FALSE(keyboard.bytesKnownQueued()) << "not counted yet";
  EXPECT_TRUE(keyboard.keyWaiting());
  EXPECT_TRUE(keyboard.bytesKnownQueued());
  EXPECT_EQ(reader.next(), character('a'));
  EXPECT_TRUE(keyboard.bytesKnownQueued()) << "b is still queued";
  EXPECT_EQ(reader.next(), character('b'));
  EXPECT_FALSE(keyboard.bytesKnownQueued()) << "the last byte counted was read";
  pty.type("cd");
  EXPECT_TRUE(keyboard.keyWaiting());
  keyboard.discardTypeahead();
  EXPECT_FALSE(keyboard.bytesKnownQueued()) << "dropped with the queue";
}

TEST_F(KeyboardTest, DiscardDropsDecodedAndQueuedKeys) {
  pty.type(
      "\x1b"
      "xyz");  // Esc and x decode together; y and z stay queued
  reader.next();
  keyboard.discardTypeahead();
  EXPECT_EQ(queued(), 0);
  EXPECT_FALSE(keyboard.keyWaiting());
  pty.type("k");
  EXPECT_EQ(reader.next(), character('k'));
}

TEST_F(KeyboardTest, TheFinalWaitEndsAtANewKeyAndLeavesEveryKeyQueued) {
  struct Case {
    const char* typedBefore;
    const char* typedDuring;  // after 40 ms; empty: nothing
    std::optional<milliseconds> limit;
    int queuedAfter;
  };
  const Case cases[] = {
      {"", "x", std::nullopt, 1},    // bytes arrive on an empty queue
      {"ab", "x", std::nullopt, 3},  // the queue grows
      {"ab", "", milliseconds(60), 2},
      {"", "", milliseconds(60), 0},
  };
  for (const Case& c : cases) {
    keyboard.discardTypeahead();
    if (*c.typedBefore) pty.type(c.typedBefore);
    if (*c.typedDuring) typeLater(c.typedDuring, milliseconds(40));
    const auto start = Clock::now();
    keyboard.waitForNewKey(c.limit);
    const auto waited = Clock::now() - start;
    joinTypist();
    EXPECT_GE(waited, milliseconds(35)) << "keys typed before the wait do not end it";
    EXPECT_LT(waited, milliseconds(2000));
    EXPECT_EQ(queued(), c.queuedAfter) << "the wait reads nothing";
  }
}

TEST_F(KeyboardTest, AHangUpEndsReadingAndWaiting) {
  pty.closeMaster();
  const auto hangsUp = [](const auto& call) {
    try {
      call();
    } catch (const console::WayOut& way) {
      return way.kind == console::WayOutKind::hangUp;
    }
    return false;
  };
  EXPECT_TRUE(hangsUp([&] { reader.next(); }));
  EXPECT_TRUE(hangsUp([&] { keyboard.waitForNewKey(std::nullopt); }));
}

// Signals end a read's wait and go back to its caller, which acts on them
// (the terminal session) and reads on; the waits of the fence leave them
// alone for the next read.
TEST_F(KeyboardTest, SignalsEndTheWaitOfAReadButNotOfTheFence) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  waiter.watchSignals(fds[0]);
  std::thread notifier([&] {
    std::this_thread::sleep_for(milliseconds(20));
    EXPECT_EQ(::write(fds[1], "w", 1), 1);
  });
  std::vector<KeyEvent> keys;
  EXPECT_FALSE(keyboard.readStep(keys)) << "the signal, before any key";
  notifier.join();
  EXPECT_TRUE(keys.empty());
  const auto start = Clock::now();
  EXPECT_FALSE(keyboard.readableBy(start + milliseconds(40)));
  EXPECT_GE(Clock::now() - start, milliseconds(40)) << "the fence's wait goes on past it";
  EXPECT_FALSE(keyboard.readStep(keys)) << "still there for the next read";
  char byte;
  EXPECT_EQ(::read(fds[0], &byte, 1), 1);  // acted on
  pty.type("r");
  EXPECT_EQ(reader.next(), character('r'));
  waiter.watchSignals(-1);
  ::close(fds[0]);
  ::close(fds[1]);
}

// The terminal plays kitty here: the test answers the query and reads what
// the keyboard sends back.
TEST_F(KeyboardTest, PushesAfterKittysAnswerAndLeavesUpToTheFencesAnswer) {
  keyboard.askForProtocol();
  EXPECT_EQ(pty.output(), "\x1b[?u\x1b[c");
  pty.type("\x1b[?0u\x1b[?62;ca");
  EXPECT_EQ(reader.next(), character('a')) << "the answers are no keys";
  EXPECT_EQ(pty.output(), "\x1b[>31u");

  // Keys typed under the protocol before the fence's answer are dropped; the
  // plain key after it stays queued.
  pty.type("\x1b[98;;98u\x1b[98;1:3u");
  typeLater("\x1b[?62;cz", milliseconds(20));
  keyboard.leaveProtocol(true);
  joinTypist();
  EXPECT_EQ(pty.output(), "\x1b[<u\x1b[c");
  EXPECT_EQ(queued(), 1);
  keyboard.leaveProtocol(true);
  EXPECT_EQ(pty.output(), "") << "left already";
}

// What comes right behind the fence's answer: a second answer is read and
// dropped, what a hand types there stays queued (too short to be an
// answer), and a key that begins a reply's worth of bytes is read, ends the
// reading and is held.
struct BehindTheFence {
  const char* name;
  std::string behind;
  int leftQueued;
  bool keyCame;
};

class KeyboardBehindTheFence : public KeyboardTest,
                               public testing::WithParamInterface<BehindTheFence> {};

TEST_P(KeyboardBehindTheFence, ASecondAnswerIsDroppedAndKeysStay) {
  const BehindTheFence& c = GetParam();
  keyboard.askForProtocol();
  pty.type("\x1b[?0u\x1b[?62;ca");
  ASSERT_EQ(reader.next(), character('a'));
  typeLater("\x1b[?62;c" + c.behind, milliseconds(20));
  EXPECT_EQ(keyboard.leaveProtocol(true), c.keyCame);
  joinTypist();
  EXPECT_EQ(queued(), c.leftQueued);
  EXPECT_EQ(keyboard.keyWaiting(), c.keyCame || c.leftQueued > 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeyboardBehindTheFence,
    testing::Values(BehindTheFence{"answerTwice", "\x1b[?62;c", 0, false},
                    BehindTheFence{"answerTwiceThenKey", "\x1b[?62;cz", 1, false},
                    BehindTheFence{"plainKey", "z", 1, false},
                    BehindTheFence{"cursorKeyAndKey", "\x1b[Az", 4, false},
                    BehindTheFence{"twoCursorKeys", "\x1b[A\x1b[Bz", 4, true}),
    [](const testing::TestParamInfo<BehindTheFence>& run) { return run.param.name; });

TEST_F(KeyboardTest, AnAnswerThatNeverComesHoldsTheFenceOnlyForItsLimit) {
  keyboard.askForProtocol();
  pty.output();
  const auto start = Clock::now();
  keyboard.leaveProtocol(true);
  const auto waited = Clock::now() - start;
  EXPECT_GE(waited, TtyKeyboard::kFenceLimit);
  EXPECT_LT(waited, TtyKeyboard::kFenceLimit + milliseconds(500));
}

TEST_F(KeyboardTest, DroppingTypedKeysStillTakesAnOwedAnswer) {
  keyboard.askForProtocol();
  pty.output();
  pty.type("12\x1b[?0u\x1b[?62;c");
  keyboard.discardTypeahead();
  EXPECT_EQ(pty.output(), "\x1b[>31u") << "the answer was read, not flushed";
  EXPECT_FALSE(keyboard.keyWaiting());
}

// What reaches the readers of the keyboard when kitty reports the keys the
// watcher needs: Pause holds until a key other than Shift or a lock key,
// which is swallowed; Ctrl-PrtSc switches the printer copy and also arrives
// as a key; Ctrl-Pause is Ctrl-Break.
TEST_F(KeyboardTest, TheWatcherActsOnPausePrintScreenAndBreakUnderTheProtocol) {
  const KeyEvent shift = console::namedKey(Key::shiftLeft);
  KeyEvent shiftUp = shift;
  shiftUp.released = true;
  KeyEvent xUp = character('x');
  xUp.released = true;
  KeyEvent ctrl = console::namedKey(Key::ctrlAlone);
  ctrl.ctrl = true;
  KeyEvent print = console::namedKey(Key::printScreen);
  print.ctrl = true;
  KeyEvent printUp = print;
  printUp.released = true;
  KeyEvent breakKey = console::namedKey(Key::ctrlBreak);
  breakKey.ctrl = true;
  const struct {
    const char* name;
    std::string now;
    std::string later;  // typed 60 ms on
    std::vector<KeyEvent> keys;
    bool printerEcho;
    bool held = false;  // by a pause, until the later keys
  } cases[] = {
      {"Pause, then Shift and Num Lock hold; x ends the pause and is swallowed",
       "\x1b[57362u\x1b[57362;1:3u\x1b[57441;2u\x1b[57441;1:3u\x1b[57360u\x1b[57360;1:3u",
       "\x1b[120;;120u\x1b[120;1:3u\x1b[49;;49u",
       {shift, shiftUp, xUp, character('1')},
       false,
       true},
      {"Pause as kitty sends it with no flags pushed",
       "\x1b[57362u",
       "x1",
       {character('1')},
       false,
       true},
      {"Ctrl-PrtSc",
       "\x1b[57442;5u\x1b[57361;5u\x1b[57361;5:3u",
       "1",
       {ctrl, print, printUp, character('1')},
       true},
      {"Ctrl-Pause", "\x1b[57442;5u\x1b[57362;5u", "", {ctrl, breakKey}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    console::KeyWatchState state;
    bool printerEcho = false;
    console::WatchedKeys keys(keyboard, state, printerEcho);
    pty.type(c.now);
    if (!c.later.empty()) typeLater(c.later, milliseconds(60));
    const auto start = Clock::now();
    std::vector<KeyEvent> read;
    while (read.size() < c.keys.size()) read.push_back(keys.readKey());
    const auto waited = Clock::now() - start;
    joinTypist();
    EXPECT_EQ(read, c.keys);
    EXPECT_EQ(printerEcho, c.printerEcho);
    EXPECT_FALSE(state.paused);
    if (c.held) {
      EXPECT_GE(waited, milliseconds(55)) << "held by the pause";
    }
    keyboard.discardTypeahead();
  }
}

// The report asked after a resize: its answer and fence are read as
// replies, in the order the terminal answers, the keyboard protocol's first
// while it owes one; with no report owed the same bytes are a key.
TEST_F(KeyboardTest, APositionReportIsAReplyOnlyWhileOwedAndInOrder) {
  const struct {
    const char* name;
    bool protocolAsked;
    bool reportAsked;
    std::string typed;
    std::optional<console::Position> taken;
  } cases[] = {
      {"the reports and their fence", false, true, "\x1b[1;2R\x1b[1;1R\x1b[?1;2cz",
       console::Position{1, 2}},
      {"behind the protocol's answer", true, true, "\x1b[?62;c\x1b[5;3R\x1b[1;1R\x1b[?62;cz",
       console::Position{5, 3}},
      {"the fence alone", false, true, "\x1b[?1;2cz", std::nullopt},
      {"no report owed: a key", false, false, "\x1b[1;2Rz", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::Terminal terminal(::dup(pty.slave()));
    TtyKeyboard keys(terminal, waiter, platform::Codeset::utf8());
    platform::ResizeReport report;
    keys.watchPositionReports(&report);
    if (c.protocolAsked) keys.askForProtocol();
    if (c.reportAsked) report.ask(Clock::now(), milliseconds(1000), {25, 80});
    pty.output();
    pty.type(c.typed);
    support::KeyReader read(keys);
    const KeyEvent first = read.next();
    EXPECT_EQ(first == character('z'), c.reportAsked) << "the replies are no keys";
    if (!c.reportAsked) {
      EXPECT_EQ(read.next(), character('z'));
    }
    EXPECT_FALSE(report.owed());
    EXPECT_EQ(report.holds(Clock::now()), false);
    const std::optional<console::Position> taken = report.take();
    EXPECT_EQ(taken.has_value(), c.taken.has_value());
    if (taken && c.taken) {
      EXPECT_EQ(*taken, *c.taken);
    }
    EXPECT_EQ(pty.output(), "") << "no push: the terminal has no protocol";
  }
}

// The wait for a key ends when the report's hold does, so that the tick
// before the next wait presents the frame it held.
TEST_F(KeyboardTest, AWaitForKeysEndsAtTheReportsLimit) {
  platform::ResizeReport report;
  keyboard.watchPositionReports(&report);
  const auto start = Clock::now();
  report.ask(start, milliseconds(100), {25, 80});
  typeLater("z", milliseconds(500));
  std::vector<KeyEvent> keys;
  EXPECT_TRUE(keyboard.readStep(keys));
  const auto waited = Clock::now() - start;
  EXPECT_TRUE(keys.empty()) << "a key before it was typed";
  EXPECT_GE(waited, milliseconds(100));
  EXPECT_LT(waited, milliseconds(400)) << "the wait did not end at the limit";
  EXPECT_EQ(reader.next(), character('z'));
}

// A way out reads up to the fence of a report still owed, so that neither
// the report nor its fence is left for the shell, and keys behind it stay.
TEST_F(KeyboardTest, LeavingReadsUpToAnOwedReportsFence) {
  platform::ResizeReport report;
  keyboard.watchPositionReports(&report);
  report.ask(Clock::now(), milliseconds(100), {25, 80});
  typeLater("\x1b[5;3R\x1b[1;1R\x1b[?1;2cz", milliseconds(20));
  keyboard.leaveProtocol(true);
  joinTypist();
  EXPECT_FALSE(report.owed());
  EXPECT_EQ(queued(), 1);
}

}  // namespace
