#pragma once
// Console output onto the screen model: printable bytes into cells at the
// console position, wrapping at the end of the row; the control bytes 7,
// 9 to 13 and 28 to 31 move the cursor, clear or beep instead. A line end
// moves to column 1 of the next row and scrolls the text window at
// windowBottom. The console owns one whatever its road, since the echo of
// the keyboard and the clear always go to the screen.

#include <cstdint>
#include <string_view>

#include "console/console_state.h"
#include "console/devices.h"
#include "console/output/function_key_line.h"
#include "console/output/screen.h"

namespace console {

// Whether console output acts on the byte (7, 9 to 13, 28 to 31) instead of
// writing it into a cell.
constexpr bool isControlByte(values::Byte b) {
  return b == 7 || (b >= 9 && b <= 13) || (b >= 28 && b <= 31);
}

class ScreenWriter final {
 public:
  // Console output onto the screen is copied to the printer while the copy
  // is on.
  static constexpr bool kTakesPrinterCopy = true;

  ScreenWriter(const Devices& devices, ConsoleState& state, FunctionKeyLine& functionKeyLine);

  // Console output of one byte.
  void put(values::Byte b);
  // put() of each byte in turn, taking runs of printable bytes in one step.
  void putRun(std::string_view bytes);
  // put(13): the line end.
  void endLine() { put(values::Byte{13}); }
  // The column, from 1, that the fit rule and the print zones count from.
  int column() const { return state_.cursorColumn; }
  // The system's own output ("*Break*", the fatal report, the hold texts).
  void writeSystemText(std::string_view bytes);
  // The editor's line and its end are on the screen already.
  void repeatEchoedLine(std::string_view) {}
  void endEchoedLine() {}

  Screen& screen() { return screen_; }
  // Blanks the whole screen and homes the cursor to (windowTop, 1); the last
  // row is blanked too, or holds the function-key line while it is shown.
  void clearScreen();
  // Column 1 of the next row, scrolling the window at its bottom; from the
  // last row of the screen to windowBottom.
  void newLine();
  // The bell: rung by the display where output is the terminal, else byte
  // 7 to standard output.
  void beep();
  // Keeps the screen's cursor at the console position, hidden. A full row
  // shows it on the row's last cell, the last the screen has.
  void syncCursor();
  // Brings the terminal in line with the screen model, when there is one.
  void present();

 private:
  void putPrintableRun(std::string_view run);
  void putControl(values::Byte b);
  void tab();
  void putPrintable(values::Byte b);
  void putSystemByte(values::Byte b);
  void lineFeed();
  void presentBeforeRecordFills();

  Screen& screen_;
  ByteOutput* output_;
  Display* display_;
  bool bellOnDisplay_;  // output is the terminal, whose display rings the bell
  ConsoleState& state_;
  FunctionKeyLine& functionKeyLine_;
  std::uint64_t scrolledAtPresent_ = 0;  // the screen's rowsScrolledOff() at the last present()
};

}  // namespace console
