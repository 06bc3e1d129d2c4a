#pragma once
// The rules about codes: drawing the secret, the win test, scoring a guess.

#include "game/game_state.h"

namespace game {

// Fills secretText and secretDigits with an accepted code, or restarts the
// program when the drawn number has fewer than four digits.
void drawSecret(services::Services& s, GameState& g);

// True when the line read is exactly the secret text.
bool winTest(services::Services& s, const GameState& g);

// Counts the bulls and cows of guessText and prints the score line.
void scoreGuess(services::Services& s, GameState& g);

}  // namespace game
