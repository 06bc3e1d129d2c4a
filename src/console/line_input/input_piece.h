#pragma once
// What line input hands the line editor at a time: a run of typed
// characters, which the editor puts as one group, then the key that ended
// it, or the end of the input. Or nothing but the word that the next read
// may wait: the editor then shows the cursor and the screen, and asks again.

#include <optional>
#include <string_view>

#include "console/keys/key_event.h"

namespace console {

struct InputPiece {
  std::string_view run;         // 0 to 16 characters, each typing itself
  std::optional<KeyEvent> key;  // a key that types no character, after the run
  bool ended = false;           // the input has ended, after the run
  bool mayWait = false;         // nothing read: the next read may wait

  static InputPiece of(std::string_view run) { return {run, std::nullopt, false, false}; }
  static InputPiece withKey(std::string_view run, const KeyEvent& key) {
    return {run, key, false, false};
  }
  static InputPiece atEnd(std::string_view run) { return {run, std::nullopt, true, false}; }
  static InputPiece beforeWait() { return {{}, std::nullopt, false, true}; }
};

}  // namespace console
