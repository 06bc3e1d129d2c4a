#pragma once
// The control strings of the terminal the program runs on: cursor moves,
// clearing, cursor visibility and shape, attributes and colours, and the
// sequences its keys send. They come from the terminfo entry named by TERM,
// and only from it: what the entry lacks, the program does without. The
// xterm strings stand in for the whole set only when TERM is unset or names
// no entry.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "console/keys/key_event.h"

namespace platform {

struct TermCaps {
  // Plain strings, padding already taken out; empty where the terminal
  // lacks them.
  std::string clear;       // clear the screen and home the cursor
  std::string clearToEol;  // blank from the cursor to the end of the row
  std::string hideCursor;
  std::string showCursor;
  std::string home;
  std::string carriageReturn;
  std::string up1, down1, right1, left1;  // one cell; down1 never scrolls here
  std::string scrollForward;              // at the bottom row: the whole screen up one row
  std::string deleteChar;                 // dch1: the cell at the cursor out, the row's end blank
  std::string insertOn, insertOff;        // smir, rmir: a written cell pushes the row right
  std::string resetAttributes;            // every attribute off, default colours
  std::string keypadOn;                   // smkx: keypad-transmit mode
  std::string keypadOff;                  // rmkx: back to the normal keypad
  // Strings with parameters, in terminfo's notation, for expand(); one that
  // would read a parameter as a string is left empty (capability_string.h).
  std::string moveTo;  // row, column, both from 0
  std::string up, down, right, left;
  std::string toColumn;    // column from 0
  std::string toRow;       // row from 0
  std::string eraseChars;  // ech: blank n cells from the cursor, which stays
  std::string foreground;  // ANSI colour number
  std::string background;
  int colours = 0;  // how many colours foreground and background know
  // The DECSCUSR-style shape string with one parameter (4 underline, 2 block,
  // 0 the terminal's own), or empty when the terminal has none.
  std::string cursorShape;
  // What puts the terminal's own shape back when it has not reported its
  // style: the entry's Se, or the shape the terminal starts with where that
  // is not DECSCUSR 0 (a steady block in rxvt-unicode and mlterm). Empty
  // elsewhere, where the shape string with 0 does.
  std::string cursorShapeReset;
  // The Linux console's own cursor size string (2 underline, 4 half block),
  // which showCursor resets to the console's default; empty elsewhere.
  std::string cursorSize;
  // Sequences of the keys, as terminfo knows them for this terminal.
  std::vector<std::pair<std::string, console::KeyEvent>> keys;
  // Whether the entry asks for the device attributes as the xterm family
  // does (`u9` is CSI c), so that the terminal answers CSI c; vt52 and vt100
  // ask with Esc Z. Never for the fallback.
  bool asksDeviceAttributes = false;
  // Whether writing the last column moves the cursor to the next row at once
  // (am without xenl), so that a cell written at the end of the last row
  // scrolls the screen.
  bool wrapsAtLastColumn = false;
  // Whether the strings came from a terminfo entry rather than the xterm set.
  bool fromTerminfo = false;

  // Whether the terminal can put the cursor anywhere: without that it cannot
  // show the game's screen.
  bool canAddressCursor() const { return !moveTo.empty(); }
  // Whether the shape string is DECSCUSR, whose style the terminal can be
  // asked for.
  bool shapesByDecscusr() const;
  // A string with parameters filled in by terminfo's own expansion, padding
  // taken out; empty when `capability` is.
  std::string expand(const std::string& capability, int first, int second = 0) const;

  // The xterm strings, for a TERM that is unset or unknown.
  static TermCaps xterm();
  // The strings for the terminal type `term` (null or empty: TERM unset).
  static TermCaps load(const char* term);

 private:
  void expandEachOnce() const;
  // The loaded terminfo entry (a TERMINAL), current while a string is
  // expanded; null for the xterm set.
  std::shared_ptr<void> entry_;
};

}  // namespace platform
