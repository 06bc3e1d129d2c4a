// Whole games through pipes: the exact bytes written and the exit status.

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "support/process_runner.h"
#include "values/cp866.h"

namespace {

using namespace values::literals;
using support::ProcessOptions;
using support::runGame;

// The secret drawn at midnight is 7641.
ProcessOptions midnight() {
  ProcessOptions options;
  options.frozenTime = "2026-12-22 00:00:00";
  return options;
}
const ProcessOptions kMidnight = midnight();

std::string opening() {
  return std::string(
      "***************************** Быки и коровы *********************************\r\n"
      "\r\n"
      "Отгадайте строку из 4 символов: 0, 1, 2, 3, 4, 5, 6, 7, 8, 9\r\n"_cp866.view());
}

class StreamGame : public testing::Test {
 protected:
  void SetUp() override {
    if (!support::haveFaketime()) GTEST_SKIP() << "faketime is not installed";
  }
};

TEST_F(StreamGame, WholeGameGivesTheExactBytes) {
  const std::string expected =
      opening() + std::string(
                      "\r\n? 1234\r\nБыки: 0       Коровы: 2 \r\n"
                      "\r\n? 7641\r\nВы угадали за 2 хода\r\n"_cp866.view());
  for (const char* input : {"1234\r\n7641\r\n", "1234\n7641\n", "1234\r7641\r"}) {
    const auto result = runGame(input, kMidnight);
    EXPECT_EQ(result.output, expected) << "input " << testing::PrintToString(input);
    EXPECT_EQ(result.exitStatus, 0);
  }
}

TEST_F(StreamGame, GivingUpAfterRefusedLines) {
  const auto result = runGame("\r\n123\r\n12,34\r\n 0 \r\n", kMidnight);
  const std::string expected = opening() + std::string(
                                               "\r\n? \r\n"
                                               "\r\n? 123\r\nПовторите ввод\r\n"
                                               "\r\n? 12,34\r\n\r\nRedo from start\r\n?  0 \r\n"
                                               "Вы сдаётесь\r\n"_cp866.view());
  EXPECT_EQ(result.output, expected);
  EXPECT_EQ(result.exitStatus, 0);
}

TEST_F(StreamGame, FatalErrorsEndWithTheReport) {
  struct Case {
    const char* input;
    const char* text;
  };
  for (const Case& c :
       {Case{"1E400\r\n", "Overflow"}, Case{"1234.0%\r\n", "Type mismatch"},
        Case{"1234\r\n", "Input past end of file"}, Case{"", "Input past end of file"}}) {
    const auto result = runGame(c.input, kMidnight);
    const std::regex report(std::string("\r\n") + c.text +
                            " in module GLIM     at address [0-9A-F]{4}:[0-9A-F]{4}\r\n$");
    EXPECT_TRUE(std::regex_search(result.output, report))
        << c.input << " gave " << testing::PrintToString(result.output);
    EXPECT_EQ(result.output.rfind(opening(), 0), 0u);
    EXPECT_EQ(result.exitStatus, 255);
  }
}

// Without faketime: its preload would take the free descriptor 0 for itself.
TEST_F(StreamGame, ClosedInputIsTheEndOfInput) {
  ProcessOptions options;
  options.closeInput = true;
  const auto result = runGame("", options);
  EXPECT_NE(result.output.find("\r\n? \r\nInput past end of file in module GLIM"),
            std::string::npos)
      << testing::PrintToString(result.output);
  EXPECT_EQ(result.exitStatus, 255);
}

TEST_F(StreamGame, No87MessageComesFirst) {
  ProcessOptions options = kMidnight;
  options.environment = {"NO87=  coprocessor ignored "};
  const auto result = runGame("0\r\n", options);
  EXPECT_EQ(result.output.rfind("coprocessor ignored \r\n" + opening(), 0), 0u)
      << testing::PrintToString(result.output);
  options.environment = {"NO87=   "};
  EXPECT_EQ(runGame("0\r\n", options).output.rfind(opening(), 0), 0u);
}

TEST_F(StreamGame, HugeLineIsCutAndTheGameGoesOn) {
  std::string input(1'000'000, '1');
  input += "\r\n0\r\n";
  const auto result = runGame(input, kMidnight);
  EXPECT_EQ(result.exitStatus, 0);
  constexpr auto kTail = "Вы сдаётесь\r\n"_cp866;
  const std::string tail(kTail.view());
  ASSERT_GE(result.output.size(), tail.size());
  EXPECT_EQ(result.output.substr(result.output.size() - tail.size()), tail);
  EXPECT_LT(result.output.size(), 200'000u);
}

}  // namespace
