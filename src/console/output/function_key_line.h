#pragma once
// The function-key line: while it is shown, the screen's last row (below the
// text window) holds one field of 8 columns for each function key from F1
// on, as many as fit in the width: the key's number, its text cut or padded
// with blanks to 6 characters (5 from key 10 on), and a blank. Ctrl-T in the
// line editor switches it; it lasts across lines until switched again. It is
// written into the screen's cells only and never moves the console position.

#include <array>
#include <string_view>

#include "console/console_state.h"
#include "console/output/screen.h"

namespace console {

// The texts that F1 to F12 type. This program assigns none.
inline constexpr std::array<std::string_view, 12> kFunctionKeyTexts{};

class FunctionKeyLine {
 public:
  bool shown() const { return shown_; }
  // Shows the line when it is hidden and hides it when shown.
  void toggle(Screen& screen, const ConsoleState& state);
  // Writes the last row as the line's state says: the fields while shown,
  // blanks while hidden.
  void draw(Screen& screen, const ConsoleState& state) const;
  // Hides the line and blanks its row, when it is shown.
  void hide(Screen& screen, const ConsoleState& state);

 private:
  bool shown_ = false;
};

}  // namespace console
