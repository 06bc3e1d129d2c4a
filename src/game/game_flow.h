#pragma once
// One game from its first step to its end. It never returns: it ends the
// program after the closing key wait, or leaves through a restart, a break
// or a fatal error raised by a service.

#include "game/game_state.h"

namespace game {

[[noreturn]] void playGame(services::Services& s, GameState& g);

// The form of "ход" that agrees with moveCount, chosen from its decimal text.
services::Text chooseCountWord(services::Services& s, const GameState& g);

}  // namespace game
