#pragma once
// The control strings of the terminal the program runs on: cursor moves,
// clearing, cursor visibility and shape, and the sequences its keys send.
// They come from the terminfo entry named by TERM; whatever the entry lacks
// (or the whole set, when TERM is unset or unknown) is the xterm string.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/key_event.h"

namespace platform {

struct TermCaps {
  // Plain strings.
  std::string clear;       // clear the screen and home the cursor
  std::string clearToEol;  // blank from the cursor to the end of the row
  std::string hideCursor;
  std::string showCursor;
  std::string home;
  std::string carriageReturn;
  std::string up1, down1, right1, left1;  // one cell; down1 never scrolls here
  std::string scrollForward;              // at the bottom row: the whole screen up one row
  // Strings with parameters, in terminfo's notation (%i, %p1, %p2, %d).
  std::string moveTo;  // row, column, both from 0
  std::string up, down, right, left;
  std::string toColumn;  // column from 0
  std::string toRow;     // row from 0
  // The DECSCUSR-style shape string with one parameter, or empty when the
  // terminal has no way to change the cursor's shape.
  std::string cursorShape;
  // Sequences of the keys, as terminfo knows them for this terminal.
  std::vector<std::pair<std::string, console::KeyEvent>> keys;
  // Whether the entry asks for the device attributes as the xterm family
  // does (`u9` is CSI c), so that the terminal answers CSI c; vt52 and vt100
  // ask with Esc Z. Never for the fallback.
  bool asksDeviceAttributes = false;
  // Whether the strings came from a terminfo entry rather than the fallback.
  bool fromTerminfo = false;

  // The xterm strings, used for whatever terminfo does not give; so every
  // string but cursorShape is always there.
  static TermCaps xterm();
  // The strings for the terminal type `term` (null or empty: TERM unset).
  static TermCaps load(const char* term);
};

// Expands a capability with up to two parameters. Knows %i, %p1, %p2, %d and
// %%; nothing for any other operator, so that such a string is not used.
std::optional<std::string> expandCapability(std::string_view capability, int first, int second = 0);

// A capability string with terminfo's padding marks ($<5>) taken out.
std::string withoutPadding(std::string_view capability);

}  // namespace platform
