#include "console/console.h"

#include "values/number_to_text.h"

namespace console {

namespace {

// The road for the devices: the stream when output is redirected, which
// needs the screen for the keyboard's echo only when input is not.
OutputRoad* chooseRoad(const Devices& devices, ConsoleState& state, ScreenWriter& screen,
                       std::optional<StreamWriter>& stream) {
  if (!devices.outputIsStream) return &screen;
  stream.emplace(*devices.output, state, devices.inputIsStream ? nullptr : &screen);
  return &*stream;
}

ConsoleState stateFor(const Devices& devices) {
  ConsoleState state;
  state.screenWidth = static_cast<std::uint8_t>(devices.screen->width());
  state.screenRows = static_cast<std::uint8_t>(devices.screen->rows());
  state.windowBottom = static_cast<std::uint8_t>(devices.screen->rows() - 1);
  state.outputIsStream = devices.outputIsStream;
  state.inputIsStream = devices.inputIsStream;
  return state;
}

}  // namespace

Console::Console(const Devices& devices)
    : devices_(devices),
      state_(stateFor(devices)),
      screenWriter_(devices, state_, functionKeyLine_),
      road_(chooseRoad(devices, state_, screenWriter_, streamWriter_)),
      printerCopy_(road_->takesPrinterCopy()) {
  screenWriter_.syncCursor();
}

void Console::clearScreen() {
  screenWriter_.clearScreen();
}

void Console::printText(const values::Text& text, PrintEnding ending) {
  makeRoom(text.length());
  putChars(text.bytes());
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

// A line end is putChar(13) in one step: the printer copy gets its line end
// while it is on, and the road ends its line (13, 10 on the stream).
void Console::endLine() {
  if (copiesToPrinter()) copyToPrinter(values::Byte{13});
  road_->endLine();
}

void Console::putChar(values::Byte b) {
  if (copiesToPrinter()) copyToPrinter(b);
  road_->put(b);
}

// With the printer copy on, each byte goes to the printer before the road
// takes it.
void Console::putEachChar(std::string_view bytes) {
  for (char c : bytes) putChar(static_cast<values::Byte>(c));
}

void Console::writeSystemText(std::string_view bytes) {
  road_->writeSystemText(bytes);
}

void Console::copyEchoedLine(std::string_view line, CallSite site) {
  road_->repeatEchoedLine(line);
  if (!copiesToPrinter()) return;
  if (devices_.printer == nullptr || !devices_.printer->write(line)) {
    raiseFatalError(values::ErrorNumber::deviceIoError, site);
  }
}

void Console::endEnteredLine() {
  endLine();
  road_->endEchoedLine();
}

void Console::showCursor(bool visible, CursorShape shape) {
  screenWriter_.syncCursor();
  screen().cursor().visible = visible;
  screen().cursor().shape = shape;
}

// The printer copy, with a line feed after each carriage return. The output
// services carry no call site of the game, so a failed write is reported at
// an empty one.
void Console::copyToPrinter(values::Byte b) {
  const char c = static_cast<char>(b);
  const std::string_view bytes = b == 13 ? std::string_view("\r\n") : std::string_view(&c, 1);
  if (devices_.printer == nullptr || !devices_.printer->write(bytes)) {
    raiseFatalError(values::ErrorNumber::deviceIoError, CallSite{});
  }
}

}  // namespace console
