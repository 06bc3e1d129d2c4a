// When the keypad-transmit mode goes on and off: with the first frame, at a
// stop and its continue, before the final key wait and at the end.
#include "platform/keys/keypad_mode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

// leave is the final exit and stop one that comeBack may undo; they differ only in the argument
// given to leave().
enum class Step { enter, leave, stop, comeBack };

// Two modes in one string: Esc [ ? 1 h switches the cursor keys to their application form, Esc =
// the keypad. kOff undoes them in the same order.
const std::string kOn = "\x1b[?1h\x1b=";
const std::string kOff = "\x1b[?1l\x1b>";

std::string run(KeypadMode& mode, Step step) {
  switch (step) {
    case Step::enter:
      return mode.enter();
    case Step::leave:
      return mode.leave(true);
    case Step::stop:
      return mode.leave(false);
    case Step::comeBack:
      return mode.comeBack();
  }
  return {};
}

// leave() sends only if the mode is on, so a second leave or one without an enter gives nothing. A
// final leave also bars a later comeBack(), whereas a stop does not: even stop and comeBack
// without any enter send kOn.
TEST(KeypadMode, GoesOnOnceAndOffOnEveryWayOut) {
  using S = Step;
  const struct {
    const char* name;
    // Both must be non-empty for the mode to be used at all; with either one missing, enter()
    // sends nothing and the mode stays off.
    std::string on, off;
    std::vector<Step> steps;
    std::string sent;
    bool active;
  } cases[] = {
      {"on with the first frame, once", kOn, kOff, {S::enter, S::enter}, kOn, true},
      {"off at the end", kOn, kOff, {S::enter, S::leave}, kOn + kOff, false},
      {"a second leave sends nothing",
       kOn,
       kOff,
       {S::enter, S::leave, S::leave},
       kOn + kOff,
       false},
      {"off at a stop, on again at the continue",
       kOn,
       kOff,
       {S::enter, S::stop, S::comeBack},
       kOn + kOff + kOn,
       true},
      {"after the final wait a stop and continue send nothing",
       kOn,
       kOff,
       {S::enter, S::leave, S::stop, S::comeBack},
       kOn + kOff,
       false},
      {"never on: nothing to turn off", kOn, kOff, {S::leave}, "", false},
      {"a continue before the first frame turns it on",
       kOn,
       kOff,
       {S::stop, S::comeBack},
       kOn,
       true},
      {"an entry without smkx sends nothing", "", kOff, {S::enter, S::leave}, "", false},
      {"nor one without rmkx, which could never be undone",
       kOn,
       "",
       {S::enter, S::leave},
       "",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KeypadMode mode(c.on, c.off);
    std::string sent;
    // enter() gives an empty string while the mode is on, so two enters add up to a single kOn.
    for (const Step step : c.steps) sent += run(mode, step);
    EXPECT_EQ(sent, c.sent);
    EXPECT_EQ(mode.active(), c.active);
  }
}

// What goes out when the mode goes on and off, by the terminal's type.
TEST(KeypadMode, LeavesTheApplicationKeypadOutForXtermAndPutty) {
  const struct {
    const char* name;
    const char* term;
    std::string on, off;
    // What remains after forTerminal() has filtered the entry. For the xterm family and putty, Esc
    // = and Esc > are cut out and the cursor key part stays. If nothing remains, as for an xterm
    // entry of Esc = alone, both are empty.
    std::string sentOn, sentOff;
  } cases[] = {
      {"xterm", "xterm", kOn, kOff, "\x1b[?1h", "\x1b[?1l"},
      {"its family", "xterm-256color", kOn, kOff, "\x1b[?1h", "\x1b[?1l"},
      {"putty", "putty", kOn, kOff, "\x1b[?1h", "\x1b[?1l"},
      {"st needs it for Delete", "st-256color", kOn, kOff, kOn, kOff},
      {"rxvt-unicode", "rxvt-unicode-256color", "\x1b=", "\x1b>", "\x1b=", "\x1b>"},
      {"mlterm", "mlterm", kOn, kOff, kOn, kOff},
      {"an xterm entry with nothing else has no mode", "xterm", "\x1b=", "\x1b>", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The type decides and not the strings: kOn and kOff pass whole for st-256color but are
    // shortened for xterm-256color, which is treated as plain xterm is.
    KeypadMode mode = KeypadMode::forTerminal(c.term, c.on, c.off);
    EXPECT_EQ(mode.enter(), c.sentOn);
    // Has to follow enter(), since leaving a mode that is not on sends nothing.
    EXPECT_EQ(mode.leave(true), c.sentOff);
  }
}

}  // namespace
}  // namespace platform
