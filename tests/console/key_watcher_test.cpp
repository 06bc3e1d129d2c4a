// The key watcher over scripted key events: its rules one event at a time,
// the pause and the printer copy carried out during line input, and the
// closing wait's limits.

#include "console/keys/key_watcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/line_input/read_line.h"
#include "support/console_rig.h"
#include "support/fake_devices.h"
#include "support/screen_text.h"

namespace {

using console::Key;
using console::KeyEvent;
using console::KeyFate;
using console::KeyWatchState;

// Builds the press of a key that carries no character: the second field stays 0, and the last one,
// false here, is the released flag.
KeyEvent press(Key key, bool ctrl = false, bool alt = false) {
  return KeyEvent{key, 0, ctrl, alt, false};
}
KeyEvent release(Key key, bool ctrl = false) {
  return KeyEvent{key, 0, ctrl, false, true};
}
// Goes through characterKey(), so the event has the form the console gives a byte, which press()
// with its character of 0 does not produce.
KeyEvent typed(char c) {
  return console::characterKey(static_cast<console::Byte>(c));
}
// The same event as typed(c) but for the released flag, so a rule that treats the two differently
// can only have looked at that flag.
KeyEvent released(char c) {
  KeyEvent key = typed(c);
  key.released = true;
  return key;
}
const KeyEvent kCtrlNumLock = press(Key::numLock, true);
const KeyEvent kCtrlPrtSc = press(Key::printScreen, true);
const KeyEvent kEnter = typed('\r');

// Used for failure messages only; the tests compare whole states. Each flag that is set adds its
// word, and a state with none of them reads "none".
std::string flags(const KeyWatchState& s) {
  std::string out;
  if (s.waitingForKey) out += "waiting ";
  if (s.requestPending) out += "pending ";
  if (s.pauseRequest) out += "pause ";
  if (s.printerEchoRequest) out += "printer ";
  if (s.paused) out += "paused ";
  return out.empty() ? "none" : out;
}

KeyWatchState waiting() {
  KeyWatchState s;
  s.waitingForKey = true;
  return s;
}
KeyWatchState paused() {
  KeyWatchState s;
  s.paused = true;
  return s;
}
// Works on a copy of s, so with(paused(), true, false) keeps the paused flag while with({}, true,
// false) also expects the wait to be over. requestPending is derived from the other two, so an
// expected state has it set exactly when there is a request.
KeyWatchState with(KeyWatchState s, bool pause, bool printer) {
  s.requestPending = pause || printer;
  s.pauseRequest = pause;
  s.printerEchoRequest = printer;
  return s;
}

// Gives the watcher one event from a known state and compares both its answer and the whole state
// after it. In each row the paused flag stays as it was: the watcher only raises requests, and
// pauseRequest stands for the start of a pause or for its end, depending on whether paused is set.
TEST(KeyWatcher, Rules) {
  struct Case {
    const char* name;
    KeyWatchState before;
    KeyEvent key;
    KeyFate fate;
    KeyWatchState after;
  };
  const KeyFate passed = KeyFate::passedOn;
  const KeyFate swallowed = KeyFate::swallowed;
  const Case cases[] = {
      {"a character passes", {}, typed('7'), passed, {}},
      {"Shift alone ends the wait", waiting(), press(Key::shiftLeft), passed, {}},
      {"Ctrl alone ends the wait", waiting(), press(Key::ctrlAlone), passed, {}},
      {"a character ends the wait", waiting(), typed('x'), passed, {}},
      {"a release does not end the wait", waiting(), release(Key::shiftLeft), passed, waiting()},
      {"Ctrl-Num Lock asks for the pause", {}, kCtrlNumLock, swallowed, with({}, true, false)},
      {"Ctrl-Num Lock ends the wait and asks for the pause", waiting(), kCtrlNumLock, swallowed,
       with({}, true, false)},
      {"Ctrl-Alt-Num Lock is swallowed", {}, press(Key::numLock, true, true), swallowed, {}},
      {"Num Lock alone passes", {}, press(Key::numLock), passed, {}},
      {"a Ctrl-Num Lock release passes", {}, release(Key::numLock, true), passed, {}},
      {"Ctrl-Alt-Scroll Lock is swallowed", {}, press(Key::scrollLock, true, true), swallowed, {}},
      {"Ctrl-Break passes", {}, press(Key::ctrlBreak, true), passed, {}},
      {"Ctrl-PrtSc asks for the printer copy and passes",
       {},
       kCtrlPrtSc,
       passed,
       with({}, false, true)},
      {"PrtSc alone passes", {}, press(Key::printScreen), passed, {}},
      {"paused: Shift passes", paused(), press(Key::shiftRight), passed, paused()},
      {"paused: a Ctrl release passes", paused(), release(Key::ctrlAlone), passed, paused()},
      {"paused: Alt is swallowed", paused(), press(Key::altAlone), swallowed, paused()},
      {"paused: Ins is swallowed", paused(), press(Key::insert), swallowed, paused()},
      {"paused: Caps Lock is swallowed", paused(), press(Key::capsLock), swallowed, paused()},
      {"paused: Ctrl-Num Lock is swallowed", paused(), kCtrlNumLock, swallowed, paused()},
      {"paused: a character ends the pause", paused(), typed('x'), swallowed,
       with(paused(), true, false)},
      {"paused: a release ends it too", paused(), released('x'), swallowed,
       with(paused(), true, false)},
      {"paused: a cursor key ends it", paused(), press(Key::left), swallowed,
       with(paused(), true, false)},
      {"paused: Ctrl-PrtSc asks for both", paused(), kCtrlPrtSc, swallowed,
       with(paused(), true, true)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A copy, because the watcher changes the state it is given and the table is const.
    KeyWatchState state = c.before;
    // This call must come before the comparison of states, since it is what turns the state before
    // into the state after.
    EXPECT_EQ(console::keyWatcher(state, c.key), c.fate);
    EXPECT_EQ(state, c.after) << "flags: " << flags(state) << ", expected " << flags(c.after);
  }
}

// The place in the program that line input is told it was called from; the printer failure test
// expects its offset to come back with the error.
constexpr console::CallSite kSite{0x0001, 0x0042};

// Line input over the scripted keyboard with the watcher in front of it.
struct WatchedInput {
  WatchedInput() : assembly(machine), console(assembly.console) {}
  // Each key pressed in turn, when line input waits for one.
  std::string readLine(const std::vector<KeyEvent>& pressed) {
    // Replaces the whole script, so the list must hold everything the line needs, its closing
    // Enter included.
    machine.keys.later.assign(pressed.begin(), pressed.end());
    return assembly.readLine({}, kSite);
  }
  long beeps() const { return machine.bells(); }
  const KeyWatchState& state() const { return assembly.input.watchState(); }

  support::FakeMachine machine;
  support::ConsoleRig assembly;
  console::Console& console;
};

// Runs whole lines, so that the requests raised by the watcher are also carried out. In the first
// case '1' is taken, Ctrl-Num Lock starts the pause, five events leave it standing, 'x' ends it
// and is lost, and '2' and Enter complete "12".
TEST(KeyWatcher, PauseHoldsLineInputUntilAnotherKey) {
  struct Case {
    const char* name;
    std::vector<KeyEvent> keys;
    std::string line;
  };
  const Case cases[] = {
      {"the key that ends the pause is swallowed; modifier, Ins and lock keys do not end it",
       {typed('1'), kCtrlNumLock, press(Key::shiftLeft), release(Key::shiftLeft),
        press(Key::insert), press(Key::altAlone), press(Key::capsLock), typed('x'), typed('2'),
        kEnter},
       "12"},
      {"a key release ends it",
       {typed('1'), kCtrlNumLock, released('y'), typed('2'), kEnter},
       "12"},
      {"two pauses", {kCtrlNumLock, typed('a'), typed('1'), kCtrlNumLock, typed('b'), kEnter}, "1"},
      {"Ctrl-Alt-Num Lock does not pause",
       {typed('1'), press(Key::numLock, true, true), typed('2'), kEnter},
       "12"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WatchedInput rig;
    EXPECT_EQ(rig.readLine(c.keys), c.line);
    // Swallowed keys are read from the keyboard too, so the count equals the length of the script:
    // no key is left behind and none is read twice.
    EXPECT_EQ(rig.machine.keys.reads, static_cast<int>(c.keys.size()));
    // Back at the default state: no pause still in force and no request left that was not carried
    // out.
    EXPECT_EQ(rig.state(), KeyWatchState{}) << flags(rig.state());
  }
}

// Keys that come together (one read of the terminal that completes more
// than one, or keys it held) are watched one at a time as they are asked
// for: a pause or a printer copy asked for by one of them is carried out
// where it would be had each come by a read of its own, with the next
// typed ahead.
TEST(KeyWatcher, KeysThatComeTogetherAreWatchedAsIfOneByOne) {
  const std::vector<KeyEvent> cases[] = {
      {kCtrlNumLock, typed('a'), typed('1'), kEnter},
      {kCtrlNumLock, typed('a'), typed('1'), kCtrlNumLock, typed('b'), typed('2'), kEnter},
      {typed('1'), kCtrlNumLock, press(Key::shiftLeft), typed('x'), typed('2'), kEnter},
      {kCtrlNumLock, kCtrlPrtSc, typed('1'), kEnter},
      {kCtrlPrtSc, typed('1'), kCtrlPrtSc, typed('2'), kEnter},
  };
  // Runs each script twice and compares the two runs with each other, not with a written result;
  // what a pause or a printer copy should give is fixed by the tests around this one.
  for (const auto& keys : cases) {
    SCOPED_TRACE(testing::PrintToString(keys.size()) + " keys");
    std::string lines[2];
    std::string printed[2];
    KeyWatchState states[2];
    // The flag also serves as the index of the results: 0 for keys that come together, 1 for keys
    // read singly. Each run has a rig of its own, so no state passes from one to the other.
    for (const bool oneAtATime : {false, true}) {
      WatchedInput rig;
      rig.machine.keys.burst = keys;
      rig.machine.keys.oneAtATime = oneAtATime;
      // The list is empty because the keys are already in the burst; keys given here would come on
      // top of it.
      lines[oneAtATime] = rig.readLine({});
      printed[oneAtATime] = rig.machine.printer.bytes;
      states[oneAtATime] = rig.state();
      EXPECT_EQ(rig.machine.keys.reads, static_cast<int>(keys.size()));
    }
    EXPECT_EQ(lines[0], lines[1]);
    EXPECT_EQ(printed[0], printed[1]);
    EXPECT_EQ(states[0], states[1]) << flags(states[0]) << " against " << flags(states[1]);
  }
}

// The copy is made of the finished line, not key by key: in the second case '1' is typed while the
// copy is on, yet nothing is printed because it is off again at Enter. Each switch beeps once,
// except the one made during a pause. A job end is counted for each switch from on to off, so on,
// off, on gives three beeps and one job end.
TEST(KeyWatcher, CtrlPrtScSwitchesThePrinterCopy) {
  struct Case {
    const char* name;
    std::vector<KeyEvent> keys;
    bool echoAfter;
    std::string printed;
    long beeps;
    int jobEnds;  // the printer told that the copy was switched off
  };
  const Case cases[] = {
      {"switched on: the line and its end are copied",
       {kCtrlPrtSc, typed('1'), typed('2'), kEnter},
       true,
       "12\r\n",
       1,
       0},
      {"switched on and off again",
       {kCtrlPrtSc, typed('1'), kCtrlPrtSc, typed('2'), kEnter},
       false,
       "",
       2,
       1},
      {"on, off and on again: the first period ended",
       {kCtrlPrtSc, kCtrlPrtSc, kCtrlPrtSc, typed('3'), kEnter},
       true,
       "3\r\n",
       3,
       1},
      {"PrtSc without Ctrl does nothing",
       {press(Key::printScreen), typed('1'), kEnter},
       false,
       "",
       0,
       0},
      {"during a pause it is swallowed and switches the copy",
       {kCtrlNumLock, kCtrlPrtSc, typed('1'), kEnter},
       true,
       "1\r\n",
       0,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WatchedInput rig;
    // The line itself is not checked here, only what reading it does to the printer, the bell and
    // the echo flag.
    rig.readLine(c.keys);
    EXPECT_EQ(rig.console.state().printerEcho, c.echoAfter);
    EXPECT_EQ(rig.machine.printer.bytes, c.printed);
    EXPECT_EQ(rig.beeps(), c.beeps);
    EXPECT_EQ(rig.machine.printer.jobEnds, c.jobEnds);
  }
}

TEST(KeyWatcher, PrinterThatFailsIsDeviceIoError) {
  WatchedInput rig;
  rig.machine.printer.failing = true;
  try {
    rig.readLine({kCtrlPrtSc, typed('1'), kEnter});
    // Reached only when readLine() returns normally; without this line the test would pass if no
    // error were raised at all.
    ADD_FAILURE() << "the line was read";
  } catch (const console::WayOut& way) {
    EXPECT_EQ(way.kind, console::WayOutKind::fatalError);
    EXPECT_EQ(way.error, values::ErrorNumber::deviceIoError);
    EXPECT_EQ(way.site.offset, kSite.offset);
  }
}

// The expected limits follow from two roundings: the ticks go to the nearest whole number, the
// milliseconds up. For 3 seconds, 3 * 18.2 = 54.6 gives 55 ticks, and 55 / 18.2 s = 3021.98 ms
// gives 3022. For 1 second, 18.2 gives 18 ticks and 989.01 ms gives 990. Zero, negative numbers
// and 131,072 have no limit.
TEST(KeyWatcher, ClosingWaitLimitAndQueue) {
  using std::chrono::milliseconds;
  struct Case {
    std::int32_t seconds;
    std::optional<milliseconds> limit;  // 18 ticks a second, 1 more every 5, at 18.2 a second
  };
  const Case cases[] = {
      {0, std::nullopt},
      {-1, std::nullopt},
      {1, milliseconds(990)},             // 18 ticks: 989.01 ms
      {3, milliseconds(3022)},            // 55 ticks: 3021.98 ms
      {5, milliseconds(5000)},            // 91 ticks
      {131071, milliseconds(131070990)},  // 2,385,492 ticks
      {131072, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    support::ScriptedKeys source;
    source.keys = {typed('e')};  // typed before the wait
    KeyWatchState state;
    bool printerEcho = false;
    console::WatchedKeys keys(source, state, printerEcho);
    keys.waitForKey(c.seconds);
    // An ASSERT, because the next line reads waits[0], which exists only if the wait was made.
    ASSERT_EQ(source.waits.size(), 1u);
    EXPECT_EQ(source.waits[0], c.limit);
    EXPECT_EQ(source.reads, 0) << "the wait reads no key";
    // The key typed beforehand is still in the queue, for whoever reads next.
    EXPECT_EQ(source.keys.size(), 1u);
    EXPECT_FALSE(state.waitingForKey);
  }
}

// Keys taken while a write waits: through the watcher, kept for the readers
// in order, with a break among them reported.
TEST(KeyWatcher, KeysTakenMeanwhileAreKeptInOrderAndABreakIsReported) {
  // Within this struct the name typed means the member; the rows below, outside it, still call the
  // function.
  struct Case {
    const char* name;
    std::vector<KeyEvent> typed;
    bool breaks;
    std::vector<KeyEvent> read;  // what the readers then get
  };
  const KeyEvent ctrlC = typed('\x03');
  const Case cases[] = {
      {"a break after keys",
       {typed('1'), typed('2'), ctrlC},
       true,
       {typed('1'), typed('2'), ctrlC}},
      {"no break", {typed('1'), typed('2')}, false, {typed('1'), typed('2')}},
      {"Ctrl-Break", {press(Key::ctrlBreak, true)}, true, {press(Key::ctrlBreak, true)}},
      {"the watcher swallows a pause request", {kCtrlNumLock, typed('1')}, false, {typed('1')}},
      {"a release breaks nothing",
       {KeyEvent{Key::ctrlBreak, 0, true, false, true}},
       false,
       {KeyEvent{Key::ctrlBreak, 0, true, false, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    support::ScriptedKeys source;
    source.keys.assign(c.typed.begin(), c.typed.end());
    // A marker: if it is the very next key after the expected ones, the kept keys came first and
    // nothing else was kept, such as a swallowed pause request.
    source.later = {typed('z')};  // typed after the write, read last
    KeyWatchState state;
    bool printerEcho = false;
    console::WatchedKeys keys(source, state, printerEcho);
    // The break is reported but not used up: in the cases with one, it is also among the keys the
    // readers get afterwards.
    EXPECT_EQ(keys.keepTyped(), c.breaks);
    EXPECT_TRUE(source.keys.empty());
    for (const KeyEvent& expected : c.read) EXPECT_EQ(keys.readKeyOnly(), expected);
    EXPECT_EQ(keys.readKeyOnly(), typed('z'));
  }
}

// The first try of a flush never waits: one that would wait for its reader,
// or that signals woke while it waited (a resize), is handed back, and the
// screen is presented before it goes on, waiting.
TEST(KeyWatcher, TheScreenIsPresentedBeforeAFlushWaits) {
  using Flushed = console::ByteOutput::Flushed;
  // One call of the flush: whether it was allowed to wait, and how many frames the display had
  // shown by then. Together they prove the order, since {true, 1} means one frame was presented
  // before the first waiting call.
  struct Call {
    bool mayWait;
    int framesBefore;
    bool operator==(const Call&) const = default;
  };
  struct WaitingOutput : support::FakeOutput {
    explicit WaitingOutput(const support::FakeDisplay& d) : display(d) {}
    Flushed flushUnlessKeys(bool mayWait) override {
      calls.push_back({mayWait, display.frames});
      // Each call uses up one answer, so a case must list as many answers as the flush makes
      // calls, with done as the last one to end it.
      const Flushed answer = answers.front();
      answers.erase(answers.begin());
      return answer;
    }
    const support::FakeDisplay& display;
    std::vector<Flushed> answers;  // given in turn
    std::vector<Call> calls;
  };
  // Only mustWait leads to a frame and to permission to wait. After forKeys the next try again may
  // not wait and no frame is added, which is why the last case has {false, 0} twice before {true,
  // 1}.
  const struct {
    const char* name;
    std::vector<Flushed> answers;
    std::vector<Call> calls;
  } cases[] = {
      {"written at once", {Flushed::done}, {{false, 0}}},
      {"it would wait", {Flushed::mustWait, Flushed::done}, {{false, 0}, {true, 1}}},
      {"woken by signals twice",
       {Flushed::mustWait, Flushed::mustWait, Flushed::mustWait, Flushed::done},
       {{false, 0}, {true, 1}, {true, 2}, {true, 3}}},
      {"keys, then it would wait",
       {Flushed::forKeys, Flushed::mustWait, Flushed::done},
       {{false, 0}, {false, 0}, {true, 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    support::ScriptedKeys source;
    support::FakeDisplay display;
    KeyWatchState state;
    bool printerEcho = false;
    console::WatchedKeys keys(source, state, printerEcho, nullptr, &display);
    WaitingOutput output(display);
    output.answers = c.answers;
    keys.flushOutput(output);
    EXPECT_TRUE(output.calls == c.calls);
    // Rules out additional frames, such as one after the final done, which the recorded calls
    // could not show because no call follows it.
    EXPECT_EQ(display.frames, std::count(c.answers.begin(), c.answers.end(), Flushed::mustWait));
  }
}

}  // namespace

// Keys typed while standard output waits for a reader stop the flush
// before the editor's read: they are kept for the editor, in order, and the
// flush goes on, unless a break is among them, which drops the output for
// good.
TEST(ConsoleInput, KeysThatStopAFlushAreKeptAndABreakDropsTheOutput) {
  // Stops the flush once for each batch of keys: it puts the batch on the keyboard as already
  // typed and answers forKeys. When the batches are used up, it flushes as the plain fake output
  // does.
  struct StoppedOutput : support::FakeOutput {
    explicit StoppedOutput(support::ScriptedKeys& scripted) : keys(scripted) {}
    Flushed flushUnlessKeys(bool mayWait) override {
      if (typed.empty()) return support::FakeOutput::flushUnlessKeys(mayWait);
      keys.keys.assign(typed.front().begin(), typed.front().end());
      typed.erase(typed.begin());
      return Flushed::forKeys;
    }
    void dropForGood() override { dropped = true; }
    support::ScriptedKeys& keys;
    std::vector<std::vector<KeyEvent>> typed;  // typed at each stop
    bool dropped = false;
  };
  const KeyEvent enter = typed('\r');
  const struct {
    const char* name;
    std::vector<std::vector<KeyEvent>> typed;
    bool breaks;
  } cases[] = {
      {"keys twice, then Enter", {{typed('1')}, {typed('2'), enter}}, false},
      {"a break", {{typed('1'), typed('\x03')}}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    support::FakeMachine machine;
    machine.outputIsStream = true;
    StoppedOutput output(machine.keys);
    // The batches must be in place before the line is read, since an output without any never
    // stops the flush.
    output.typed = c.typed;
    console::Devices devices = machine.devices();
    // Put in place before the rig is built, so that the console writes to the output that stops
    // and not to the machine's own.
    devices.output = &output;
    support::ConsoleRig rig(devices);
    // Both outcomes are checked against the case: a line that is returned must come from the case
    // without a break, and a WayOut from the one with it. The line "12" is made of '1' from the
    // first stop and '2' from the second.
    try {
      EXPECT_EQ(rig.readLine({}, kSite), "12");
      EXPECT_FALSE(c.breaks);
    } catch (const console::WayOut& way) {
      EXPECT_TRUE(c.breaks);
      EXPECT_EQ(way.kind, console::WayOutKind::breakKey);
      // The '1' typed ahead of the break still reached the editor, which showed it before the
      // break ended the input.
      EXPECT_EQ(support::screenRow(machine.screen, 1), "1") << "the keys kept, in order";
    }
    EXPECT_EQ(output.dropped, c.breaks);
    // No batch is left, so the flush was taken up again after each stop that had another one to
    // follow.
    EXPECT_TRUE(output.typed.empty()) << "flushed again after the keys";
  }
}
