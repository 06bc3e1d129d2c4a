#include "console/console.h"

#include <algorithm>

#include "values/number_to_text.h"

namespace console {

Console::Console(const Devices& devices) : devices_(devices) {
  state_.screenWidth = static_cast<std::uint8_t>(devices.screen->width());
  state_.screenRows = static_cast<std::uint8_t>(devices.screen->rows());
  state_.windowBottom = static_cast<std::uint8_t>(devices.screen->rows() - 1);
  state_.outputIsStream = devices.outputIsStream;
  state_.inputIsStream = devices.inputIsStream;
  syncCursor();
}

void Console::clearScreen() {
  const int width = state_.screenWidth;
  screen().blank(state_.windowTop, 1, state_.windowBottom, width, state_.textAttribute);
  functionKeyLine_.draw(screen(), state_);
  state_.cursorRow = state_.windowTop;
  state_.cursorColumn = 1;
  syncCursor();
}

void Console::printText(const values::Text& text, PrintEnding ending) {
  makeRoom(text.length());
  putBytes(text.bytes());
  applyEnding(ending);
}

void Console::printNumber(float number, PrintEnding ending) {
  values::Text item = values::numberToText(number);
  item.append(values::Byte{' '});
  printText(item, ending);
}

void Console::makeRoom(int n) {
  const int column = itemColumn();
  if (n <= state_.screenWidth - column) return;
  if (column > 0) endLine();
}

// A zone is entered only when all its columns lie inside the line; otherwise
// the line ends, unless it has not begun.
void Console::applyEnding(PrintEnding ending) {
  if (ending == PrintEnding::lineEnd) endLine();
  if (ending != PrintEnding::nextZone) return;
  const int column = itemColumn();
  const int blanks = kPrintZoneWidth - column % kPrintZoneWidth;
  if (state_.screenWidth - column >= blanks + kPrintZoneWidth) {
    for (int i = 0; i < blanks; ++i) putChar(values::Byte{' '});
  } else if (column > 0) {
    endLine();
  }
}

// The line end of a printed item goes through putChar, so that the stream
// gets 13, 10 and the printer copy its line end too.
void Console::endLine() {
  putChar(values::Byte{13});
}

// The 0-based column that the fit rule and the print zones count from.
int Console::itemColumn() const {
  return (state_.outputIsStream ? state_.streamColumn : state_.cursorColumn) - 1;
}

// Writes the bytes of an item. On the screen without the printer copy, runs
// of printable bytes go into the cells a row's rest at a time; anything else
// goes byte by byte, with the same result.
void Console::putBytes(std::string_view bytes) {
  if (state_.outputIsStream) return putStreamBytes(bytes);
  if (state_.printerEcho) {
    for (char c : bytes) putChar(static_cast<values::Byte>(c));
    return;
  }
  while (!bytes.empty()) {
    const auto control = std::find_if(bytes.begin(), bytes.end(), [](char c) {
      return isControlByte(static_cast<values::Byte>(c));
    });
    const auto printable = static_cast<std::size_t>(control - bytes.begin());
    putRun(bytes.substr(0, printable));
    bytes.remove_prefix(printable);
    if (bytes.empty()) break;
    putCharOnScreen(static_cast<values::Byte>(bytes.front()));
    bytes.remove_prefix(1);
  }
}

void Console::beep() {
  devices_.output->write("\a");
}

void Console::showCursor(bool visible, CursorShape shape) {
  syncCursor();
  screen().cursor().visible = visible;
  screen().cursor().shape = shape;
}

void Console::present() {
  scrolledAtPresent_ = screen().rowsScrolledOff();
  if (devices_.display != nullptr) devices_.display->present();
}

// The screen keeps only its last rows that left the top; a frame goes out
// when a window's worth have left since the last one, so that the terminal
// is handed every one of them however long the output runs between waits.
void Console::presentBeforeRecordFills() {
  const int windowRows = state_.windowBottom - state_.windowTop + 1;
  if (screen().rowsScrolledOff() - scrolledAtPresent_ >= static_cast<std::uint64_t>(windowRows)) {
    present();
  }
}

// Keeps the screen's cursor at the console position, hidden. A full row
// shows it on the row's last cell, the last the screen has.
void Console::syncCursor() {
  ScreenCursor& cursor = screen().cursor();
  cursor.row = state_.cursorRow;
  cursor.column = std::min<int>(state_.cursorColumn, state_.screenWidth);
  cursor.visible = false;
}

}  // namespace console
