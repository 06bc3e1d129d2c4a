#pragma once
// The console: prints the game's items onto the screen model or, when
// standard output is redirected, into the output stream, and keeps the
// console position that line input and the line editor share.
//
// Items are printed with the fit rule: an item that does not fit in the rest
// of the line starts a new line first (unless the cursor is at column 1), and
// one longer than a line wraps at the end of the row. On the screen a line
// end moves to column 1 of the next row and scrolls the text window at
// windowBottom; in the stream it is the bytes 13, 10.

#include <cstdint>
#include <string_view>

#include "console/console_state.h"
#include "console/devices.h"
#include "console/function_key_line.h"
#include "console/print_ending.h"
#include "console/screen.h"
#include "values/text.h"

namespace console {

// Whether console output acts on the byte (7, 9 to 13, 28 to 31) instead of
// writing it into a cell.
constexpr bool isControlByte(values::Byte b) {
  return b == 7 || (b >= 9 && b <= 13) || (b >= 28 && b <= 31);
}

class Console {
 public:
  // The state takes the screen's size (the window is every row but the last)
  // and the two stream flags of `devices`; the cursor starts at (1, 1).
  explicit Console(const Devices& devices);

  ConsoleState& state() { return state_; }
  const ConsoleState& state() const { return state_; }
  const Devices& devices() const { return devices_; }
  Screen& screen() { return *devices_.screen; }
  // The function-key line on the last row, kept across lines.
  FunctionKeyLine& functionKeyLine() { return functionKeyLine_; }

  // Blanks the whole screen and homes the cursor to (windowTop, 1); the last
  // row is blanked too, or holds the function-key line while it is shown.
  // Acts on the screen even when output is a stream.
  void clearScreen();
  // Prints the text as one item, then applies the ending.
  void printText(const values::Text& text, PrintEnding ending);
  // Prints the number's text and one blank as one item, then the ending.
  void printNumber(float number, PrintEnding ending);
  // The fit rule for an item of n bytes: a new line first unless it fits in
  // the rest of the line or the cursor is at column 1.
  void makeRoom(int n);

  // Console output of one byte: into the stream when output is a stream,
  // else the printer copy (when on) and the screen.
  void putChar(values::Byte b);
  // putChar of each byte in turn, taking runs of plain bytes in one step.
  void putChars(std::string_view bytes) { putBytes(bytes); }
  // The line editor's echo: onto the screen only, as if output were the
  // console and the printer copy off.
  void putCharOnScreen(values::Byte b);
  // Column 1 of the next row on the screen, scrolling the window at its
  // bottom; from the last row of the screen to windowBottom.
  void newLine();
  // The console bell: byte 7 to standard output; streamColumn is unchanged.
  void beep();

  // The system's own console output, for "*Break*", the fatal report and the
  // hold texts: the bytes go unchanged to the stream when output is a stream
  // (the console state is left alone); otherwise onto the screen at the
  // console position, 13 to column 1, 10 down a row (as newLine moves rows),
  // every other byte into a cell, wrapping at the end of the row.
  void writeSystemText(std::string_view bytes);

  // Puts the screen's visible cursor at the console position with the given
  // visibility and shape (on the last cell when the row is full); the display
  // shows it at its next present().
  void showCursor(bool visible, CursorShape shape = CursorShape::underline);
  // Brings the terminal in line with the screen model, when there is one.
  void present();

 private:
  void putBytes(std::string_view bytes);
  void putRun(std::string_view run);
  void endLine();
  void applyEnding(PrintEnding ending);
  void putStreamByte(values::Byte b);
  void putStreamBytes(std::string_view bytes);
  void copyToPrinter(values::Byte b);
  void putControl(values::Byte b);
  void tab();
  void putPrintable(values::Byte b);
  void putSystemByte(values::Byte b);
  void lineFeed();
  void presentBeforeRecordFills();
  int itemColumn() const;
  void syncCursor();

  Devices devices_;
  ConsoleState state_;
  FunctionKeyLine functionKeyLine_;
  std::uint64_t scrolledAtPresent_ = 0;  // the screen's rowsScrolledOff() at the last present()
};

}  // namespace console
