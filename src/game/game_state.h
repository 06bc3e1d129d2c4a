#pragma once
// The state of one game. Every number starts at 0 and every text empty; a
// restart of the program makes a new, cleared state.

#include <array>

#include "services/services.h"

namespace game {

using services::Text;

// Four texts, one per position 1 to 4 of a code.
struct CodeDigits {
  std::array<Text, 4> texts;
  Text& operator[](int position) { return texts[static_cast<size_t>(position - 1)]; }
  const Text& operator[](int position) const { return texts[static_cast<size_t>(position - 1)]; }
};

struct GameState {
  Text secretText;          // the secret: four different digits, the first never "0"
  CodeDigits secretDigits;  // the characters of secretText
  Text guessText;           // the last line read for a guess
  CodeDigits guessDigits;   // the first four characters of guessText, empty past its end
  float moveCount = 0;      // guesses made so far, the winning one included
  float bullCount = 0;      // right digits in the right place, for the current guess
  float cowCount = 0;       // right digits in another place, for the current guess
  Text countWord;           // the form of "ход" that agrees with moveCount
};

}  // namespace game
