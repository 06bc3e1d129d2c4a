// Whole games through pipes: the exact bytes written and the exit status.

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "support/game_texts.h"
#include "support/process_runner.h"
#include "support/tools.h"
#include "values/cp866.h"

namespace {

using namespace values::literals;
using support::ProcessOptions;
using support::runGame;

std::string opening() {
  return support::streamOpening();
}

// A game whose bytes depend on the secret: the clock is frozen at midnight,
// when the secret drawn is 7641.
class StreamGameAtMidnight : public testing::Test {
 protected:
  void SetUp() override {
    BC_NEED_PLAIN_GAME();
    BC_NEED_TOOL("faketime");
    midnight_.frozenTime = "2026-12-22 00:00:00";
  }
  ProcessOptions midnight_;
};

TEST_F(StreamGameAtMidnight, WholeGameGivesTheExactBytes) {
  const std::string expected =
      opening() + std::string(
                      "\r\n? 1234\r\nБыки: 0       Коровы: 2 \r\n"
                      "\r\n? 7641\r\nВы угадали за 2 хода\r\n"_cp866.view());
  for (const char* input : {"1234\r\n7641\r\n", "1234\n7641\n", "1234\r7641\r"}) {
    const auto result = runGame(input, midnight_);
    EXPECT_EQ(result.output, expected) << "input " << testing::PrintToString(input);
    EXPECT_EQ(result.exitStatus, 0);
  }
}

// The games below never show the secret, so they need no known one and run
// on every build, the sanitized one included. With the clock running, a draw
// below 1000 may restart the game before its first prompt, which writes the
// opening once more.

// The output with each run of repeated openings written once.
std::string withoutRestarts(std::string output) {
  const std::string twice = opening() + opening();
  for (size_t at; (at = output.find(twice)) != std::string::npos;) {
    output.erase(at, opening().size());
  }
  return output;
}

TEST(StreamGame, GivingUpAfterRefusedLines) {
  const auto result = runGame("\r\n123\r\n12,34\r\n 0 \r\n");
  const std::string expected = opening() + std::string(
                                               "\r\n? \r\n"
                                               "\r\n? 123\r\nПовторите ввод\r\n"
                                               "\r\n? 12,34\r\n\r\nRedo from start\r\n?  0 \r\n"
                                               "Вы сдаётесь\r\n"_cp866.view());
  EXPECT_EQ(withoutRestarts(result.output), expected);
  EXPECT_EQ(result.exitStatus, 0);
}

TEST(StreamGame, FatalErrorsEndWithTheReport) {
  struct Case {
    const char* input;
    const char* text;
  };
  // 1123 is scored but is never the secret, whose digits all differ.
  for (const Case& c :
       {Case{"1E400\r\n", "Overflow"}, Case{"1234.0%\r\n", "Type mismatch"},
        Case{"1123\r\n", "Input past end of file"}, Case{"", "Input past end of file"}}) {
    const auto result = runGame(c.input);
    const std::regex report(std::string("\r\n") + c.text +
                            " in module GLIM     at address [0-9A-F]{4}:[0-9A-F]{4}\r\n$");
    EXPECT_TRUE(std::regex_search(result.output, report))
        << c.input << " gave " << testing::PrintToString(result.output);
    EXPECT_EQ(result.output.rfind(opening(), 0), 0u);
    EXPECT_EQ(result.exitStatus, 255);
  }
}

TEST(StreamGame, ClosedInputIsTheEndOfInput) {
  ProcessOptions options;
  options.closeInput = true;
  const auto result = runGame("", options);
  EXPECT_NE(result.output.find("\r\n? \r\nInput past end of file in module GLIM"),
            std::string::npos)
      << testing::PrintToString(result.output);
  EXPECT_EQ(result.exitStatus, 255);
}

TEST(StreamGame, No87MessageComesFirst) {
  ProcessOptions options;
  options.environment = {"NO87=  coprocessor ignored "};
  const auto result = runGame("0\r\n", options);
  EXPECT_EQ(result.output.rfind("coprocessor ignored \r\n" + opening(), 0), 0u)
      << testing::PrintToString(result.output);
  options.environment = {"NO87=   "};
  EXPECT_EQ(runGame("0\r\n", options).output.rfind(opening(), 0), 0u);
}

TEST(StreamGame, HugeLineIsCutAndTheGameGoesOn) {
  std::string input(1'000'000, '1');
  input += "\r\n0\r\n";
  const auto result = runGame(input);
  EXPECT_EQ(result.exitStatus, 0);
  constexpr auto kTail = "Вы сдаётесь\r\n"_cp866;
  const std::string tail(kTail.view());
  ASSERT_GE(result.output.size(), tail.size());
  EXPECT_EQ(result.output.substr(result.output.size() - tail.size()), tail);
  EXPECT_LT(result.output.size(), 200'000u);
}

}  // namespace
