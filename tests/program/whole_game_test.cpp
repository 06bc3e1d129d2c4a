// Whole games in one process, over the in-memory machine with both streams
// redirected and the clock frozen.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "program/program.h"
#include "support/fake_devices.h"
#include "support/game_texts.h"
#include "values/cp866.h"
#include "values/number_to_text.h"
#include "values/random.h"
#include "values/text_ops.h"

namespace {

using namespace values::literals;

struct GameRun {
  std::string output;
  int status = -1;
};

// Plays a game on the bytes given; at 00:00:00 the secret is 7641.
GameRun play(const std::string& input, values::TimeOfDay time = {}) {
  support::FakeMachine machine;
  machine.outputIsStream = true;
  machine.inputIsStream = true;
  machine.hasTerminal = false;
  machine.input = support::FakeInput(input);
  machine.clock.now = time;
  const int status = program::startProgram(machine.devices(), {}).exitStatus;
  return {machine.output.bytes, status};
}

// Zero times gives an empty string, which the one-guess case below needs: it repeats its wrong
// guess 1 - 1 = 0 times.
std::string repeat(const std::string& line, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += line;
  return all;
}

TEST(WholeGame, CountWordAgreesWithTheNumberOfGuesses) {
  struct Case {
    int guesses;
    std::string_view line;
  };
  const Case cases[] = {
      {1, "Вы угадали за 1 ход\r\n"_cp866.view()},
      {2, "Вы угадали за 2 хода\r\n"_cp866.view()},
      {4, "Вы угадали за 4 хода\r\n"_cp866.view()},
      {5, "Вы угадали за 5 ходов\r\n"_cp866.view()},
      {11, "Вы угадали за 11 ходов\r\n"_cp866.view()},
      {12, "Вы угадали за 12 ходов\r\n"_cp866.view()},
      {20, "Вы угадали за 20 ходов\r\n"_cp866.view()},
      {21, "Вы угадали за 21 ход\r\n"_cp866.view()},
      {22, "Вы угадали за 22 хода\r\n"_cp866.view()},
      {101, "Вы угадали за 101 ход\r\n"_cp866.view()},
      {111, "Вы угадали за 111 ходов\r\n"_cp866.view()},
      {114, "Вы угадали за 114 ходов\r\n"_cp866.view()},
  };
  for (const Case& c : cases) {
    // Refused and empty lines between the guesses do not count.
    const GameRun run = play(repeat("1234\r\n\r\n999\r\n", c.guesses - 1) + "7641\r\n");
    EXPECT_TRUE(run.output.ends_with(c.line)) << c.guesses << " guesses";
    EXPECT_EQ(run.status, 0);
  }
}

TEST(WholeGame, ScoresAgainstTheSecret7641) {
  struct Case {
    const char* guess;
    std::string_view score;
  };
  const Case cases[] = {
      {"1234", "Быки: 0       Коровы: 2 "_cp866.view()},
      {"7614", "Быки: 2       Коровы: 2 "_cp866.view()},
      {"1467", "Быки: 0       Коровы: 4 "_cp866.view()},
      {"7777", "Быки: 1       Коровы: 0 "_cp866.view()},
      {"6767", "Быки: 0       Коровы: 4 "_cp866.view()},
      {"7641.0", "Быки: 4       Коровы: 0 "_cp866.view()},
      {"76 41", "Быки: 2       Коровы: 1 "_cp866.view()},
      {"+7641", "Быки: 0       Коровы: 3 "_cp866.view()},
  };
  for (const Case& c : cases) {
    const GameRun run = play(std::string(c.guess) + "\r\n0\r\n");
    const std::string expected =
        "? " + std::string(c.guess) + "\r\n" + std::string(c.score) + "\r\n";
    EXPECT_NE(run.output.find(expected), std::string::npos)
        << c.guess << ": " << values::cp866ToUtf8(run.output);
    EXPECT_TRUE(run.output.ends_with("Вы сдаётесь\r\n"_cp866.view()));
  }
}

TEST(WholeGame, RefusedAndAcceptedLines) {
  const std::string askAgain = "Повторите ввод\r\n"_cp866.str();
  // These fall outside the whole numbers 1000 to 9999 or, like "1234.5", between them. "0123" has
  // four characters but is worth only 123, and "00" is asked again although "0" gives up.
  for (const char* line : {"123", "999", "0123", "10000", "abcd", "1234.5", "00", "-1234"}) {
    const GameRun run = play(std::string(line) + "\r\n0\r\n");
    EXPECT_NE(run.output.find("? " + std::string(line) + "\r\n" + askAgain), std::string::npos)
        << line;
  }
  // What counts is the value read from the line, so other spellings of a number in range pass:
  // &H4D2 is 1024 + 208 + 2 = 1234, "1234abc" is read up to its letters, and the blank in "12 34"
  // is skipped. The bounds 1000 and 9999 are themselves accepted.
  for (const char* line : {"1000", "9999", "1123", "+1234", "1234abc", "&H4D2", "1234%", "1.234E3",
                           "12 34", "1234.0"}) {
    const GameRun run = play(std::string(line) + "\r\n0\r\n");
    EXPECT_EQ(run.output.find(askAgain), std::string::npos) << line;
    EXPECT_NE(run.output.find("Быки:"_cp866.view()), std::string::npos) << line;
  }
}

TEST(WholeGame, GivingUp) {
  const std::string gaveUp = "Вы сдаётесь\r\n"_cp866.str();
  for (const char* line : {"0", " 0 ", "\"0\""}) {
    const GameRun run = play(std::string(line) + "\r\n");
    EXPECT_TRUE(run.output.ends_with("? " + std::string(line) + "\r\n" + gaveUp)) << line;
    EXPECT_EQ(run.output.find("Вы угадали"_cp866.view()), std::string::npos);
    EXPECT_EQ(run.status, 0);
  }
}

TEST(WholeGame, FatalErrorsReportAndExitWith255) {
  struct Case {
    std::string input;
    const char* report;
  };
  // 2E308 lies just above the largest double, about 1.8E308, so it overflows as 1E400 does. The
  // "12" without a line end is never echoed: its report follows a bare prompt, just as with empty
  // input.
  const Case cases[] = {
      {"1E400\r\n", "\r\nOverflow in module GLIM     at address "},
      {"2E308\r\n", "\r\nOverflow in module GLIM     at address "},
      {"1.5%\r\n", "\r\nType mismatch in module GLIM     at address "},
      {"99999%\r\n", "\r\nType mismatch in module GLIM     at address "},
      {"12", "? \r\nInput past end of file in module GLIM     at address "},
      {"", "? \r\nInput past end of file in module GLIM     at address "},
  };
  for (const Case& c : cases) {
    const GameRun run = play(c.input);
    const size_t at = run.output.find(c.report);
    // Stops the test when the report is missing, since the size arithmetic below needs a real
    // position.
    ASSERT_NE(at, std::string::npos) << c.input << ": " << run.output;
    // Two groups of four hexadecimal digits, then the line end, then nothing.
    EXPECT_EQ(run.output.size() - at - std::string(c.report).size(), 11u) << run.output;
    EXPECT_EQ(run.status, 255);
  }
}

TEST(WholeGame, ControlBytesKeepTheirKeyMeanings) {
  const std::string won = "Вы угадали за 1 ход\r\n"_cp866.str();
  struct Case {
    std::string input;
    bool beeps;
  };
  const Case cases[] = {
      {"12\b\b7641\r\n", false},  // Backspace deletes backwards
      {"99\x1b"
       "7641\r\n",
       false},  // Esc erases the line
      {std::string("76\0"
                   "41\r\n",
                   7),
       true},                 // a zero byte only beeps
      {"\t7641\r\n", false},  // Tab puts blanks, which are trimmed
      {"\n7641\r\n", false},  // a lone line feed ends an empty line
  };
  for (const Case& c : cases) {
    const GameRun run = play(c.input);
    EXPECT_TRUE(run.output.ends_with(won))
        << testing::PrintToString(c.input) << " gave " << testing::PrintToString(run.output);
    EXPECT_EQ(run.output.find('\a') != std::string::npos, c.beeps);
  }
}

// A draw below 1000 restarts the program: the opening comes again, and the
// generator keeps the low 8 bits of its state across the new seeding.
TEST(WholeGame, ShortDrawRestartsAndKeepsTheLowBits) {
  const auto drawOf = [](values::RandomGenerator& g) {
    return std::floor(static_cast<double>(g.nextRandom(1)) * 9999) + 1;
  };
  values::TimeOfDay time{};
  values::RandomGenerator probe;
  for (int h = 0;; ++h) {
    time = {0, 0, h / 100, h % 100};
    values::RandomGenerator g;
    g.seedRandom(values::timeOfDaySeconds(time));
    if (drawOf(g) < 1000) {
      probe = g;
      break;
    }
  }
  // After the restart the same seed comes again; find the secret it draws.
  std::string secret;
  for (;;) {
    probe.seedRandom(values::timeOfDaySeconds(time));
    double n = drawOf(probe);
    while (n >= 1000) {
      const std::string digits = std::to_string(static_cast<int>(n));
      if (digits[0] != digits[1] && digits[0] != digits[2] && digits[0] != digits[3] &&
          digits[1] != digits[2] && digits[1] != digits[3] && digits[2] != digits[3]) {
        secret = digits;
        break;
      }
      n = drawOf(probe);
    }
    if (!secret.empty()) break;
  }
  const GameRun run = play(secret + "\r\n", time);
  const std::string banner = support::cp866(support::kBanner);
  EXPECT_NE(run.output.find(banner), run.output.rfind(banner)) << "the opening shows twice";
  EXPECT_TRUE(run.output.ends_with("Вы угадали за 1 ход\r\n"_cp866.view()));
}

}  // namespace

namespace {

struct Outcome {
  std::string output;
  std::string screen;
  int frames = 0;
  int status = -1;
};

// A game on redirected input, whose bytes are taken in runs or one by one;
// the output is a stream, or the screen with its frames.
Outcome playWith(const std::string& input, bool byteByByte, bool outputIsStream) {
  support::FakeMachine machine;
  machine.outputIsStream = outputIsStream;
  machine.inputIsStream = true;
  machine.input = support::FakeInput(input);
  machine.input.byteByByte = byteByByte;
  Outcome outcome;
  // The machine is declared outside the try block, so what the game wrote before the exception can
  // still be collected below.
  try {
    outcome.status = program::startProgram(machine.devices(), {}).exitStatus;
  } catch (const support::ScriptedKeys::Exhausted&) {
    outcome.status = -2;  // the closing wait read a key: no key is scripted
  }
  outcome.output = machine.output.bytes;
  // Rows and columns count from 1. The cells are joined row after row as raw characters, without
  // line ends, which is enough to compare two screens.
  for (int row = 1; row <= machine.screen.rows(); ++row) {
    for (int column = 1; column <= machine.screen.width(); ++column) {
      outcome.screen.push_back(static_cast<char>(machine.screen.cell(row, column).character));
    }
  }
  outcome.frames = machine.display.frames;
  return outcome;
}

// Random input with what the editor treats apart: digits, line ends, control
// codes, quotes and commas, long lines, the give-up text.
std::string randomInput(std::mt19937& random) {
  static constexpr std::string_view kPieces[] = {"1234", "7641", "0",    "\r\n", "\r", "\n",
                                                 "\x1b", "\b",   "\t",   "\"",   ",",  " ",
                                                 "\x03", "\x7f", "\xa0", "9",    "x"};
  std::string input;
  // From 0 to 59 pieces, so the input may be empty or stop in the middle of a line, which covers
  // running out of input as well.
  const int pieces = static_cast<int>(random() % 60);
  for (int i = 0; i < pieces; ++i) {
    // About one piece in 25 is a run of up to 299 equal digits from 1 to 9, longer than a screen
    // row can hold.
    if (random() % 25 == 0) {
      input.append(random() % 300, static_cast<char>('1' + random() % 9));
    } else {
      input.append(kPieces[random() % std::size(kPieces)]);
    }
  }
  return input;
}

TEST(WholeGame, BytesTakenInRunsOrOneByOneGiveTheSameGame) {
  std::mt19937 random(20261223);
  for (int i = 0; i < 400; ++i) {
    const std::string input = randomInput(random);
    for (const bool outputIsStream : {true, false}) {
      const Outcome runs = playWith(input, false, outputIsStream);
      const Outcome bytes = playWith(input, true, outputIsStream);
      ASSERT_EQ(runs.output, bytes.output) << testing::PrintToString(input);
      ASSERT_EQ(runs.screen, bytes.screen) << testing::PrintToString(input);
      // A frame comes before a read of the system only, which may wait:
      // bytes taken one by one are each such a read, bytes in runs are not.
      ASSERT_LE(runs.frames, bytes.frames) << testing::PrintToString(input);
      ASSERT_EQ(runs.status, bytes.status) << testing::PrintToString(input);
    }
  }
}

}  // namespace
