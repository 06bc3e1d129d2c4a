#include "console/console.h"

#include <type_traits>

#include "values/number_to_text.h"

namespace console {

namespace {

// The stream writer when output is redirected; it needs the screen for the
// keyboard's echo only when input is not.
std::optional<StreamWriter> streamFor(const Devices& devices, ConsoleState& state,
                                      ScreenWriter& screen) {
  if (!devices.outputIsStream) return std::nullopt;
  return std::optional<StreamWriter>(std::in_place, *devices.output, state,
                                     devices.inputIsStream ? nullptr : &screen);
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
      streamWriter_(streamFor(devices, state_, screenWriter_)) {
  screenWriter_.syncCursor();
}

void Console::clearScreen() {
  screenWriter_.clearScreen();
}

void Console::printText(const values::Text& text, PrintEnding ending) {
  onRoad([&](auto& road) { printOn(road, text.bytes(), ending); });
}

void Console::printNumber(float number, PrintEnding ending) {
  values::Text item = values::numberToText(number);
  item.append(values::Byte{' '});
  printText(item, ending);
}

void Console::makeRoom(int n) {
  onRoad([&](auto& road) { makeRoomOn(road, n); });
}

void Console::endLine() {
  onRoad([&](auto& road) { endLineOn(road); });
}

void Console::putChar(values::Byte b) {
  onRoad([&](auto& road) { putCharOn(road, b); });
}

void Console::putRun(std::string_view bytes) {
  onRoad([&](auto& road) { putCharsOn(road, bytes); });
}

void Console::writeSystemText(std::string_view bytes) {
  onRoad([&](auto& road) { road.writeSystemText(bytes); });
}

void Console::copyEchoedLine(std::string_view line, CallSite site) {
  onRoad([&](auto& road) {
    road.repeatEchoedLine(line);
    if (!copiesToPrinter<std::remove_reference_t<decltype(road)>>()) return;
    if (devices_.printer == nullptr || !devices_.printer->write(line)) {
      raiseFatalError(values::ErrorNumber::deviceIoError, site);
    }
  });
}

void Console::endEnteredLine() {
  onRoad([&](auto& road) {
    endLineOn(road);
    road.endEchoedLine();
  });
}

void Console::showCursor(bool visible, CursorShape shape) {
  screenWriter_.syncCursor();
  ScreenCursor& cursor = screenWriter_.screen().cursor();
  cursor.visible = visible;
  cursor.shape = shape;
}

template <typename Road>
void Console::printOn(Road& road, std::string_view item, PrintEnding ending) {
  makeRoomOn(road, static_cast<int>(item.size()));
  putCharsOn(road, item);
  applyEndingOn(road, ending);
}

// The fit rule for an item of n bytes: a new line first unless it fits in
// the rest of the line or the cursor is at column 1.
template <typename Road>
void Console::makeRoomOn(Road& road, int n) {
  const int column = road.column() - 1;
  if (n <= state_.screenWidth - column) return;
  if (column > 0) endLineOn(road);
}

// A zone is entered only when all its columns lie inside the line; otherwise
// the line ends, unless it has not begun.
template <typename Road>
void Console::applyEndingOn(Road& road, PrintEnding ending) {
  if (ending == PrintEnding::lineEnd) endLineOn(road);
  if (ending != PrintEnding::nextZone) return;
  const int column = road.column() - 1;
  const int blanks = kPrintZoneWidth - column % kPrintZoneWidth;
  if (state_.screenWidth - column >= blanks + kPrintZoneWidth) {
    for (int i = 0; i < blanks; ++i) putCharOn(road, values::Byte{' '});
  } else if (column > 0) {
    endLineOn(road);
  }
}

// A line end is putChar(13) in one step: the printer copy gets its line end
// while it is on, and the road ends its line (13, 10 on the stream).
template <typename Road>
void Console::endLineOn(Road& road) {
  if (copiesToPrinter<Road>()) copyToPrinter(values::Byte{13});
  road.endLine();
}

template <typename Road>
void Console::putCharOn(Road& road, values::Byte b) {
  if (copiesToPrinter<Road>()) copyToPrinter(b);
  road.put(b);
}

// With the printer copy on, each byte goes to the printer before the road
// takes it.
template <typename Road>
void Console::putCharsOn(Road& road, std::string_view bytes) {
  if (bytes.empty()) return;
  if (!copiesToPrinter<Road>()) return road.putRun(bytes);
  for (char c : bytes) putCharOn(road, static_cast<values::Byte>(c));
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
