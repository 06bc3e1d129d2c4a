#include "game/secret_code.h"

#include <utility>

#include "game/comparisons.h"

namespace game {

namespace {

constexpr float kDrawRange = 9999;  // a drawn number lies from 1 to this
constexpr float kDrawBase = 1;
constexpr int kCodeLength = 4;

constexpr auto kBullsLabel = "Быки:"_cp866;
constexpr auto kCowsLabel = "Коровы:"_cp866;

// Splits a text into the texts of its positions 1 to 4 (empty past its end).
void splitCode(Services& s, const Text& code, CodeDigits& digits) {
  for (float i = 1; i <= kCodeLength; i += 1) {
    const int position = s.toIndex(i);
    digits[position] = s.substring(code, position, 1);
  }
}

// True when two of the four digits are the same, testing the pairs in order.
bool hasRepeatedDigit(Services& s, const CodeDigits& digits) {
  static constexpr std::pair<int, int> kPairs[] = {{1, 2}, {1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 4}};
  for (const auto& [a, b] : kPairs) {
    if (isEqual(s, digits[a], digits[b])) return true;
  }
  return false;
}

}  // namespace

void drawSecret(Services& s, GameState& g) {
  for (;;) {
    const float r = s.nextRandom(1);
    // The product is formed in double precision, where it is exact.
    const auto n = static_cast<float>(s.wholePart(static_cast<double>(r) * kDrawRange) + kDrawBase);
    g.secretText = s.trimLeadingBlanks(s.numberToText(n));
    if (s.textLength(g.secretText) != kCodeLength) s.restartProgram();
    splitCode(s, g.secretText, g.secretDigits);
    if (!hasRepeatedDigit(s, g.secretDigits)) return;
  }
}

bool winTest(Services& s, const GameState& g) {
  return isEqual(s, g.guessText, g.secretText);
}

void scoreGuess(Services& s, GameState& g) {
  splitCode(s, g.guessText, g.guessDigits);
  for (int i = 1; i <= kCodeLength; ++i) {
    if (isEqual(s, g.secretDigits[i], g.guessDigits[i])) {
      g.bullCount += 1;
      continue;
    }
    for (int j = 1; j <= kCodeLength; ++j) {
      if (isEqual(s, g.secretDigits[i], g.guessDigits[j])) g.cowCount += 1;
    }
  }
  s.printText(kBullsLabel.text(), PrintEnding::noEnding);
  s.printNumber(g.bullCount, PrintEnding::nextZone);
  s.printText(kCowsLabel.text(), PrintEnding::noEnding);
  s.printNumber(g.cowCount, PrintEnding::lineEnd);
}

}  // namespace game
