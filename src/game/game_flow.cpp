/*
 * Runs one game as a loop of moves, with GameState carrying the secret, the current guess and the
 * counts from step to step. The secret is drawn once; each pass then reads a valid guess, tests it
 * for a win and, failing that, has it scored. Giving up and winning both print their message, wait
 * for a key and end the program.
 */
#include "game/game_flow.h"

#include "game/comparisons.h"
#include "game/secret_code.h"

namespace game {

namespace {

constexpr auto kBanner =
    "***************************** Быки и коровы *********************************"_cp866;
constexpr auto kRules = "Отгадайте строку из 4 символов: 0, 1, 2, 3, 4, 5, 6, 7, 8, 9"_cp866;
constexpr auto kAskAgain = "Повторите ввод"_cp866;
constexpr auto kGiveUpMessage = "Вы сдаётесь"_cp866;
constexpr auto kResultStart = "Вы угадали за"_cp866;
constexpr auto kWordOne = "ход"_cp866;
constexpr auto kWordFew = "хода"_cp866;
constexpr auto kWordMany = "ходов"_cp866;
constexpr auto giveUpText = "0"_cp866;

// The guess bounds, both excluded.
constexpr double kLowestRefused = 999;
constexpr double kFirstTooLarge = 10000;
// The bounds of the count word's forms.
constexpr double kTeensAbove = 10;
constexpr double kTeensBelow = 20;
constexpr double kOne = 1;
constexpr double kFewAbove = 1;
constexpr double kFewBelow = 5;

enum class GuessOutcome { valid, giveUp };

// The texts every refused line asks for, made once.
const Text& askAgainText() {
  static const Text text = kAskAgain.text();
  return text;
}
const Text& giveUpLine() {
  static const Text text = giveUpText.text();
  return text;
}

// Asks until the line read is the give-up text or a whole number from 1000
// to 9999; each test converts the line afresh.
GuessOutcome readGuess(Services& s, GameState& g) {
  for (;;) {
    // playGame empties guessText before each move, so the first pass is silent and later ones
    // answer the line just refused; an empty refused line brings no message.
    if (!isEqual(s, g.guessText, Text{})) {
      s.printText(askAgainText(), PrintEnding::lineEnd);
    }
    s.printText(Text{}, PrintEnding::lineEnd);
    s.assignText(s.readLine(), g.guessText);
    // This comes before the bounds, which would refuse "0" as too small.
    if (isEqual(s, g.guessText, giveUpLine())) {
      return GuessOutcome::giveUp;
    }
    if (!isGreater(s, s.textToNumber(g.guessText), kLowestRefused)) continue;
    if (!isLess(s, s.textToNumber(g.guessText), kFirstTooLarge)) continue;
    const double value = s.textToNumber(g.guessText);
    // 1234.5 lies within both bounds, but its whole part 1234 differs from it, so another line is
    // read; repeated digits, as in 1123, pass.
    if (!isEqual(s, s.wholePart(value), value)) continue;
    return GuessOutcome::valid;
  }
}

// The value of the last `count` characters of the count's decimal text.
double lastDigitsOfCount(Services& s, const GameState& g, int count) {
  return s.textToNumber(s.rightPart(s.numberToText(g.moveCount), count));
}

}  // namespace

Text chooseCountWord(Services& s, const GameState& g) {
  const double t2 = lastDigitsOfCount(s, g, 2);
  // 11 to 19 take the many form whatever their last digit, so they are tested first: 12 gives
  // "ходов", while 22 falls through and its last digit 2 gives "хода".
  if (isGreater(s, t2, kTeensAbove) && isLess(s, t2, kTeensBelow)) return kWordMany.text();
  if (isEqual(s, lastDigitsOfCount(s, g, 1), kOne)) return kWordOne.text();
  const double t1 = lastDigitsOfCount(s, g, 1);
  if (isGreater(s, t1, kFewAbove) && isLess(s, t1, kFewBelow)) return kWordFew.text();
  return kWordMany.text();
}

namespace {

void printResultLine(Services& s, GameState& g) {
  g.countWord = chooseCountWord(s, g);
  s.printText(kResultStart.text(), PrintEnding::noEnding);
  s.printNumber(g.moveCount, PrintEnding::noEnding);
  s.printText(g.countWord, PrintEnding::lineEnd);
}

void printOpening(Services& s) {
  s.clearScreen();
  s.printText(kBanner.text(), PrintEnding::lineEnd);
  s.printText(Text{}, PrintEnding::lineEnd);
  s.printText(kRules.text(), PrintEnding::lineEnd);
}

}  // namespace

void playGame(Services& s, GameState& g) {
  s.seedRandom(s.timeOfDaySeconds());
  printOpening(s);
  g.moveCount = 0;
  drawSecret(s, g);
  for (;;) {
    // scoreGuess only adds to these counts, so they must restart at 0 for each move.
    g.bullCount = 0;
    g.cowCount = 0;
    // Lines refused inside readGuess do not add to this count.
    g.moveCount += 1;
    g.guessText = Text{};
    if (readGuess(s, g) == GuessOutcome::giveUp) {
      s.printText(kGiveUpMessage.text(), PrintEnding::lineEnd);
      s.waitForKey(0);
      s.endProgram();
    }
    // Tested before scoring, so a winning guess prints no score line.
    if (winTest(s, g)) break;
    scoreGuess(s, g);
  }
  printResultLine(s, g);
  s.waitForKey(0);
  s.endProgram();
}

}  // namespace game
