#pragma once
// The console: prints the game's items on its output road, the screen model
// or, when standard output is redirected, the output stream (chosen once,
// when it is built), and keeps the console position that line input and the
// line editor share.
//
// Items are printed with the fit rule: an item that does not fit in the rest
// of the line starts a new line first (unless the cursor is at column 1), and
// one longer than a line wraps at the end of the row.
//
// The two roads, ScreenWriter and StreamWriter, offer the same operations
// (put, putRun, endLine, column, writeSystemText, repeatEchoedLine,
// endEchoedLine) and say whether they take the printer copy. Each public
// operation here picks the road once and runs on it as its own type, so that
// the stream's writes are plain calls the compiler can take in place.

#include <optional>
#include <string_view>

#include "console/console_state.h"
#include "console/devices.h"
#include "console/output/function_key_line.h"
#include "console/output/print_ending.h"
#include "console/output/screen.h"
#include "console/output/screen_writer.h"
#include "console/output/stream_writer.h"
#include "console/way_out.h"
#include "values/text.h"

namespace console {

class Console {
 public:
  // The state takes the screen's size (the window is every row but the last)
  // and the two stream flags of `devices`; the cursor starts at (1, 1).
  explicit Console(const Devices& devices);
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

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
  // putChar(13): the line end, to the printer copy too while it is on.
  void endLine();

  // Console output of one byte: into the stream when output is a stream,
  // else the printer copy (when on) and the screen.
  void putChar(values::Byte b);
  // putChar of each byte in turn; the road takes them as runs unless the
  // printer copy needs them one at a time. Nothing at all for none (a
  // prompt is mostly empty).
  void putChars(std::string_view bytes) {
    if (!bytes.empty()) putRun(bytes);
  }
  // The line editor's echo: onto the screen only, as if output were the
  // console and the printer copy off.
  void putCharOnScreen(values::Byte b) { screenWriter_.put(b); }
  // Column 1 of the next row on the screen, scrolling the window at its
  // bottom; from the last row of the screen to windowBottom.
  void newLine() { screenWriter_.newLine(); }
  // The console bell: byte 7 to standard output; streamColumn is unchanged.
  void beep() { screenWriter_.beep(); }

  // The line the editor echoed on the screen only, given to the output as
  // well: written into a redirected output, else to the printer copy while
  // it is on (a failed write reported at `site`).
  void copyEchoedLine(std::string_view line, CallSite site);
  // The line end after an entered line; with output redirected and the
  // keyboard echoing, the screen's line ends too.
  void endEnteredLine();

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
  // Brings the terminal in line with the screen model, when there is one:
  // the one way a frame is presented.
  void present() { screenWriter_.present(); }

 private:
  // Runs f on the road, the stream writer when output is redirected, else
  // the screen writer.
  template <typename F>
  decltype(auto) onRoad(F&& f) {
    if (streamWriter_) return f(*streamWriter_);
    return f(screenWriter_);
  }
  void putRun(std::string_view bytes);
  template <typename Road>
  bool copiesToPrinter() const {
    return Road::kTakesPrinterCopy && state_.printerEcho;
  }
  template <typename Road>
  [[gnu::always_inline]] inline void printOn(Road& road, std::string_view item, PrintEnding ending);
  template <typename Road>
  void makeRoomOn(Road& road, int n);
  template <typename Road>
  void applyEndingOn(Road& road, PrintEnding ending);
  template <typename Road>
  void endLineOn(Road& road);
  template <typename Road>
  void putCharOn(Road& road, values::Byte b);
  template <typename Road>
  void putCharsOn(Road& road, std::string_view bytes);
  void copyToPrinter(values::Byte b);

  Devices devices_;
  ConsoleState state_;
  FunctionKeyLine functionKeyLine_;
  ScreenWriter screenWriter_;
  std::optional<StreamWriter> streamWriter_;  // when output is redirected
};

}  // namespace console
