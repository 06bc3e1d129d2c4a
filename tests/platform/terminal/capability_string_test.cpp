// Which terminfo strings the program may hand to tiparm(), and the padding
// taken out of what it sends.
#include "platform/terminal/capability_string.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

// tiparm() is variadic and takes its argument types from the string: %s and %l read a parameter as
// a pointer, so a number passed there would be used as an address. Malformed strings are refused
// too.
TEST(CapabilityString, OnlyStringsThatTakeNumbersAreExpanded) {
  // Traced for colour 9, the setaf string fails the test against 8, passes the one against 16 and
  // prints 9, then 9 - 8, giving "\x1b[91m". In %:-3d the colon keeps the minus from being read as
  // subtraction.
  const struct {
    const char* name;
    std::string capability;
    bool numbersOnly;
  } cases[] = {
      {"xterm's cup", "\x1b[%i%p1%d;%p2%dH", true},
      {"xterm's setaf, with a test and arithmetic",
       "\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m", true},
      {"vt52's cup, characters by addition", "\x1bY%p1%' '%+%c%p2%' '%+%c", true},
      {"printf-like forms with flags and widths", "%p1%:-3d%p1%03x%p1%#o%p1%2.1X", true},
      {"variables and a literal percent", "%p1%Pa%ga%d%%", true},
      {"no operators at all", "\x1b[H", true},
      {"%s: the parameter read as a string", "\x1b[%p1%s q", false},
      {"%s with a width", "%p1%10s", false},
      {"%s after flags", "%p1%:-5s", false},
      {"%l: the length of a string", "\x1b[4%p1%lm", false},
      {"an operator terminfo does not know", "%p1%z", false},
      {"a cut-off operator", "\x1b[%p1%", false},
      {"a parameter out of range", "%p0%d", false},
      {"an unclosed constant", "%{12", false},
      {"an unclosed character", "%'a", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(takesNumbersOnly(c.capability), c.numbersOnly);
  }
}

// A mark is removed only when it is complete: "$<", a number, optional * and /, then ">". Anything
// else is ordinary output and must pass unchanged, or text such as "$5" would lose bytes.
TEST(CapabilityString, PaddingIsTakenOutAndNeverWaitedFor) {
  const struct {
    const char* name;
    std::string bytes;
    std::string out;
  } cases[] = {
      {"vt100's cup", "\x1b[5;10H$<5>", "\x1b[5;10H"},
      {"three seconds", "\x1b[m$<3000>", "\x1b[m"},
      {"mandatory and proportional, with a decimal", "a$<2.5*/>b", "ab"},
      {"padding in the middle and twice", "$<1>a$<20/>b", "ab"},
      {"not a padding mark: no digits", "a$<>b", "a$<>b"},
      {"not a padding mark: unclosed", "a$<12", "a$<12"},
      {"not a padding mark: a letter inside", "$<1x>", "$<1x>"},
      {"a dollar alone", "$5", "$5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(withoutPadding(c.bytes), c.out);
  }
}

}  // namespace
}  // namespace platform
