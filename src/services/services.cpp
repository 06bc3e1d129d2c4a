/*
 * Passes the game's calls on to the console, the line input, the value operations and the random
 * generator, which it holds by reference and which must outlive it. Where a value operation hands
 * back an error number beside its result, the number is checked here and a failure becomes a fatal
 * report carrying the game's file and line. The ways out unwind to the catch in startProgram, so
 * nothing after such a call runs. The only state kept here is the last file's number.
 */
#include "services/services.h"

#include <string_view>
#include <utility>

#include "console/console.h"
#include "console/console_input.h"
#include "console/line_input/read_line.h"
#include "values/number_to_text.h"
#include "values/random.h"
#include "values/text_to_number.h"

namespace services {

namespace {

// A small, stable number for a source file: the low 16 bits of an FNV-1a
// hash of its name without the folders.
std::uint16_t fileNumber(std::string_view path) {
  // Only the part after the last slash is hashed: "src/game/a.cpp" and "lib/a.cpp" both count as
  // "a.cpp" and share a number.
  const auto slash = path.find_last_of('/');
  if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
  std::uint32_t hash = 2166136261u;
  for (char c : path) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  // The upper half is folded into the lower before the cut, so all 32 bits count: 0x12345678 gives
  // 0x1234 ^ 0x5678 = 0x444C.
  return static_cast<std::uint16_t>(hash ^ (hash >> 16));
}

}  // namespace

console::CallSite callSiteOf(const Where& where) {
  return console::CallSite{fileNumber(where.file), static_cast<std::uint16_t>(where.line)};
}

Services::Services(console::Console& console, console::ConsoleInput& input,
                   values::RandomGenerator& random)
    : console_(console), input_(input), random_(random) {}

void Services::clearScreen() {
  console_.clearScreen();
}

void Services::printText(const Text& text, PrintEnding ending) {
  console_.printText(text, ending);
}

void Services::printNumber(float number, PrintEnding ending) {
  console_.printNumber(number, ending);
}

console::CallSite Services::lineInputSite(const Where& where) {
  // Compares addresses, not characters: an equal name stored elsewhere merely has its number
  // worked out again, with the same result.
  if (where.file != lastFile_) {
    lastFile_ = where.file;
    lastFileNumber_ = callSiteOf(where).segment;
  }
  return console::CallSite{lastFileNumber_, static_cast<std::uint16_t>(where.line)};
}

Text Services::readLine(Where where) {
  return console::readLine(console_, input_, console::InputRequest{}, lineInputSite(where));
}

Text Services::numberToText(float number) {
  return values::numberToText(number);
}

double Services::textToNumber(const Text& text, Where where) {
  const values::NumberResult result = values::textToNumber(text);
  if (result.error != ErrorNumber::none) reportFatalError(result.error, where);
  return result.value;
}

float Services::timeOfDaySeconds() {
  return values::timeOfDaySeconds(console_.devices().clock->timeOfDay());
}

void Services::seedRandom(double seed) {
  random_.seedRandom(seed);
}

float Services::nextRandom(float selector) {
  return random_.nextRandom(selector);
}

int Services::textLength(const Text& text) {
  return values::textLength(text);
}

void Services::assignText(const Text& source, Text& destination) {
  values::assignText(source, destination);
}

void Services::assignText(Text&& source, Text& destination) {
  // A named rvalue reference is an lvalue; without the move the copying overload would be chosen.
  values::assignText(std::move(source), destination);
}

Text Services::trimLeadingBlanks(const Text& text) {
  return values::trimLeadingBlanks(text);
}

Text Services::substring(const Text& text, int start, int count, Where where) {
  values::TextResult result = values::substring(text, start, count);
  if (result.error != ErrorNumber::none) reportFatalError(result.error, where);
  // The text is a member of the local result, so a plain return would copy it.
  return std::move(result.text);
}

Text Services::rightPart(const Text& text, int count, Where where) {
  values::TextResult result = values::rightPart(text, count);
  if (result.error != ErrorNumber::none) reportFatalError(result.error, where);
  return std::move(result.text);
}

Ordering Services::compareTexts(const Text& a, const Text& b) {
  return values::compareTexts(a, b);
}

double Services::wholePart(double x) {
  return values::wholePart(x);
}

std::int16_t Services::toIndex(double x) {
  return values::toIndex(x);
}

Ordering Services::compareNumbers(double a, double b) {
  return values::compareNumbers(a, b);
}

void Services::waitForKey(std::int32_t seconds) {
  input_.waitForKey(seconds);
}

void Services::restartProgram() {
  // The loop in startProgram then makes a new GameState, while this object and the random
  // generator live on with their state.
  console::leaveBy(console::WayOutKind::restart);
}

void Services::endProgram() {
  console::leaveBy(console::WayOutKind::end);
}

void Services::breakProgram() {
  console::leaveBy(console::WayOutKind::breakKey);
}

void Services::reportFatalError(ErrorNumber error, Where where) {
  console::raiseFatalError(error, callSiteOf(where));
}

}  // namespace services
