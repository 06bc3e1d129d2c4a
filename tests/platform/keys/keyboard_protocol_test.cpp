// When the keyboard protocol's flags are pushed and popped, from the
// terminal's answers and the program's ways out, and which replies are
// still owed.
#include "platform/keys/keyboard_protocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

// flags, attributes and cursorStyle are answers coming from the terminal; the others are calls by
// the program. leave and stop both end in leave(), with true for the final exit and false for a
// stop that comeBack may undo.
enum class Step { query, flags, attributes, cursorStyle, leave, stop, comeBack };

struct Case {
  const char* name;
  std::vector<Step> steps;
  std::string sent;  // everything the steps gave to send
  // This and owes describe the state after the last step only.
  bool pushed;
  bool owes;
};

const std::string kQuery = KeyboardProtocol::kQuery;
const std::string kPush = KeyboardProtocol::kPush;
// The pop comes first and the fence after it. The fence is answered by device attributes, so that
// answer shows that the terminal has got past the pop.
const std::string kLeave = std::string(KeyboardProtocol::kPop) + KeyboardProtocol::kFence;

// Returns what the step gave to send, which is empty for many steps: a flags answer by itself
// sends nothing.
std::string run(KeyboardProtocol& p, Step step) {
  switch (step) {
    case Step::query:
      return p.query();
    case Step::flags:
      return p.take(TerminalReply::keyboardFlags);
    case Step::attributes:
      return p.take(TerminalReply::deviceAttributes);
    case Step::cursorStyle:
      return p.take(TerminalReply::cursorStyle);
    case Step::leave:
      return p.leave(true);
    case Step::stop:
      return p.leave(false);
    case Step::comeBack:
      return p.comeBack();
  }
  // Not reached for the listed steps; it gives the function a value on every path.
  return {};
}

// The attributes' answer closes the query, and only then is support decided. For query, flags,
// attributes the steps send kQuery, nothing and kPush. Flags coming after the attributes are
// therefore too late. During a stop the answers are still taken in, but the push waits for
// comeBack(); after a final leave comeBack() pushes nothing.
TEST(KeyboardProtocol, PushesOnlyAfterTheFlagsAnswerAndLeavesWithAFence) {
  using S = Step;
  const Case cases[] = {
      {"kitty: the push after the answer",
       {S::query, S::flags, S::attributes},
       kQuery + kPush,
       true,
       false},
      {"kitty: the pop and the fence, whose answer is owed",
       {S::query, S::flags, S::attributes, S::leave},
       kQuery + kPush + kLeave,
       false,
       true},
      {"kitty: the fence answered",
       {S::query, S::flags, S::attributes, S::leave, S::attributes},
       kQuery + kPush + kLeave,
       false,
       false},
      {"xterm and tmux answer only the attributes: nothing pushed, nothing to leave",
       {S::query, S::attributes, S::leave},
       kQuery,
       false,
       false},
      {"the cursor style's report is not the attributes: their reply stays owed",
       {S::query, S::flags, S::cursorStyle},
       kQuery,
       false,
       true},
      {"no answer at all: the start's reply stays owed, no fence is added",
       {S::query, S::leave},
       kQuery,
       false,
       true},
      {"flags answered after the attributes are no support",
       {S::query, S::attributes, S::flags},
       kQuery,
       false,
       false},
      {"a stop and the continue push again",
       {S::query, S::flags, S::attributes, S::stop, S::attributes, S::comeBack},
       kQuery + kPush + kLeave + kPush,
       true,
       false},
      {"a stop before the answer: no push while stopped, the push at the continue",
       {S::query, S::stop, S::flags, S::attributes, S::comeBack},
       kQuery + kPush,
       true,
       false},
      {"an answer coming after the end pushes nothing",
       {S::query, S::leave, S::flags, S::attributes, S::comeBack},
       kQuery,
       false,
       false},
      {"after the final wait a stop and continue push nothing",
       {S::query, S::flags, S::attributes, S::leave, S::attributes, S::stop, S::comeBack},
       kQuery + kPush + kLeave,
       false,
       false},
      {"attributes nobody asked for are someone else's",
       {S::attributes, S::query, S::flags, S::attributes},
       kQuery + kPush,
       true,
       false},
      {"a second leave sends nothing more",
       {S::query, S::flags, S::attributes, S::leave, S::attributes, S::leave},
       kQuery + kPush + kLeave,
       false,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeyboardProtocol protocol;
    std::string sent;
    // Joined in step order, so a push, pop or fence sent twice or left out changes the string.
    for (const Step step : c.steps) sent += run(protocol, step);
    EXPECT_EQ(sent, c.sent);
    EXPECT_EQ(protocol.pushed(), c.pushed);
    // Separate from pushed(), since a debt can outlast the mode: after a leave the flags are
    // popped while the fence's answer is still to come, and with a silent terminal the start's
    // reply stays owed.
    EXPECT_EQ(protocol.owesReply(), c.owes);
  }
}

}  // namespace
}  // namespace platform
