// The scoring and the count word, with the secret set directly, so that they
// do not depend on what the random generator draws.

#include <gtest/gtest.h>

#include <string>

#include "game/game_flow.h"
#include "game/secret_code.h"
#include "support/console_rig.h"
#include "support/fake_devices.h"
#include "values/cp866.h"
#include "values/random.h"

namespace {

using namespace values::literals;

// An in-memory machine with both streams redirected and no terminal.
struct StreamMachine : support::FakeMachine {
  StreamMachine() {
    outputIsStream = true;
    inputIsStream = true;
    hasTerminal = false;
  }
};

// The services over that machine.
class CodeRules : public testing::Test {
 protected:
  // Sets the whole text and the separate digits together so that they agree. The digits use
  // indexes 1 to 4, hence the shift by one in substr, and the secret should have four characters.
  game::GameState withSecret(const std::string& secret) {
    game::GameState g;
    g.secretText = values::Text(secret);
    for (int i = 1; i <= 4; ++i) g.secretDigits[i] = values::Text(secret.substr(i - 1, 1));
    return g;
  }

  StreamMachine machine_;
  // Declaration order matters from here on: the rig is built on the machine, and the services
  // refer to the rig's console and input and to the generator, so each must be declared after what
  // it uses.
  support::ConsoleRig rig_{machine_};
  values::RandomGenerator random_;
  services::Services s_{rig_.console, rig_.input, random_};
};

// A secret digit met in its own place gives a bull and no cows, however often the guess repeats
// it. For 5678 and 6665 the 6 gives one bull and the 5 one cow. Without a match in place each
// occurrence is a cow, so 6767 against 7641 gives four. Guesses shorter than the secret are scored
// on the digits they have.
TEST_F(CodeRules, ScoreLineOfAGuess) {
  struct Case {
    const char* secret;
    const char* guess;
    float bulls;
    float cows;
  };
  // A repeated digit of the guess counts once for each secret digit it meets.
  const Case cases[] = {
      {"7641", "1234", 0, 2}, {"7641", "7614", 2, 2}, {"7641", "1467", 0, 4},
      {"7641", "7777", 1, 0}, {"7641", "6767", 0, 4}, {"1023", "1023", 4, 0},
      {"1023", "3201", 0, 4}, {"9876", "1234", 0, 0}, {"1023", "10", 2, 0},
      {"1023", "2", 0, 1},    {"5678", "8888", 1, 0}, {"5678", "6665", 1, 1},
  };
  for (const Case& c : cases) {
    // The console is shared by all cases, so earlier lines must go. Each line ends at column 1,
    // which keeps the zone blanks the same in the next case.
    machine_.output.bytes.clear();
    game::GameState g = withSecret(c.secret);
    g.guessText = values::Text(std::string_view(c.guess));
    game::scoreGuess(s_, g);
    EXPECT_EQ(g.bullCount, c.bulls) << c.secret << " " << c.guess;
    EXPECT_EQ(g.cowCount, c.cows) << c.secret << " " << c.guess;
    // The seven blanks are the one that follows a number and six up to the zone at column 15. This
    // holds for one-digit counts.
    const std::string line = "Быки: "_cp866.str() + std::to_string(static_cast<int>(c.bulls)) +
                             "       Коровы: "_cp866.str() +
                             std::to_string(static_cast<int>(c.cows)) + " \r\n";
    EXPECT_EQ(machine_.output.bytes, line) << c.guess;
  }
}

// The texts are compared as they stand: blanks are not trimmed, a missing or extra digit loses,
// and so do the right digits in another order.
TEST_F(CodeRules, WinTestIsTheWholeLine) {
  const game::GameState base = withSecret("7641");
  for (const auto& [guess, wins] : {std::pair{"7641", true},
                                    {"7641 ", false},
                                    {" 7641", false},
                                    {"764", false},
                                    {"76410", false},
                                    {"7614", false}}) {
    game::GameState g = base;
    g.guessText = values::Text(std::string_view(guess));
    EXPECT_EQ(game::winTest(s_, g), wins) << guess;
  }
}

// The last digit selects the form, except that 11 to 14 take the plural of 5. This exception looks
// at the last two digits, so 111 and 112 follow it, while 101 and 1001 go with 1 and 122 goes with
// 2.
TEST_F(CodeRules, CountWordAgreesWithTheNumber) {
  const std::pair<float, std::string_view> cases[] = {
      {1, "ход"_cp866.view()},    {2, "хода"_cp866.view()},    {4, "хода"_cp866.view()},
      {5, "ходов"_cp866.view()},  {10, "ходов"_cp866.view()},  {11, "ходов"_cp866.view()},
      {14, "ходов"_cp866.view()}, {19, "ходов"_cp866.view()},  {20, "ходов"_cp866.view()},
      {21, "ход"_cp866.view()},   {22, "хода"_cp866.view()},   {25, "ходов"_cp866.view()},
      {101, "ход"_cp866.view()},  {111, "ходов"_cp866.view()}, {112, "ходов"_cp866.view()},
      {122, "хода"_cp866.view()}, {1001, "ход"_cp866.view()},  {12345, "ходов"_cp866.view()},
  };
  for (const auto& [count, word] : cases) {
    game::GameState g;
    g.moveCount = count;
    EXPECT_EQ(game::chooseCountWord(s_, g).bytes(), word) << count;
  }
}

}  // namespace
