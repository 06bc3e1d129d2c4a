#pragma once
// The console's position and geometry, one for the whole program. Rows and
// columns count from 1. The text window is the band of rows windowTop to
// windowBottom: output moves and scrolls only inside it, and the last row of
// the screen, below the window, is blanked by clearScreen and otherwise left
// alone. A cursorColumn of screenWidth + 1 means the last cell of the row has
// just been written: the row is full and the next printable byte first starts
// a new line.

#include <cstdint>

namespace console {

struct ConsoleState {
  std::uint8_t cursorRow = 1;     // row of the cursor, 1 to screenRows
  std::uint8_t cursorColumn = 1;  // column of the cursor, 1 to screenWidth + 1 (row full)
  std::uint8_t screenWidth = 80;  // columns of the screen; the line width of the fit rule and zones
  std::uint8_t screenRows = 25;   // rows of the screen
  std::uint8_t windowTop = 1;     // first row of the text window
  std::uint8_t windowBottom = 24;  // last row of the text window, screenRows - 1
  std::uint8_t textAttribute = 7;  // colour of every written byte and blanked cell
  bool outputIsStream = false;     // standard output is not the console: putChar writes bytes there
  bool inputIsStream = false;      // standard input is not the console: the editor reads its bytes
  std::uint8_t streamColumn = 1;   // column of the output stream, kept when outputIsStream
  bool printerEcho = false;        // console output is copied to the printer
};

// The width of a print zone; zones begin at columns 1, 15, 29, ...
inline constexpr int kPrintZoneWidth = 14;
// Tab stops stand at columns 1, 9, 17, ..., of the screen, of the stream and
// of the line being edited alike.
inline constexpr int kTabWidth = 8;

}  // namespace console
