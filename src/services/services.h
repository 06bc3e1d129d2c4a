#pragma once
// The one interface through which the game reaches the console, the value
// operations, the random generator and the ways out. The game includes this
// header and nothing else. Services never return an error: one that fails
// ends the run with the fatal report, naming the game's call site, which the
// services that can fail take as a defaulted argument.

#include <cstdint>

#include "console/output/print_ending.h"
#include "console/way_out.h"
#include "values/cp866.h"
#include "values/text.h"
#include "values/text_ops.h"

namespace console {
class Console;
class ConsoleInput;
}  // namespace console
namespace values {
class RandomGenerator;
}

namespace services {

// The game writes its texts as `"..."_cp866` literals.
namespace literals {
using namespace values::literals;
}

using console::PrintEnding;
using values::ErrorNumber;
using values::Ordering;
using values::Text;
// A call site in the game's code. Built from the compiler's own call-site
// builtins, since clang 14 has no std::source_location; used as a defaulted
// argument, it names the caller.
struct Where {
  const char* file = "";
  unsigned line = 0;
  static constexpr Where current(const char* file = __builtin_FILE(),
                                 unsigned line = __builtin_LINE()) {
    return Where{file, line};
  }
};

class Services {
 public:
  Services(console::Console& console, console::ConsoleInput& input,
           values::RandomGenerator& random);

  // Console output.
  void clearScreen();
  void printText(const Text& text, PrintEnding ending);
  void printNumber(float number, PrintEnding ending);

  // Line input: the empty prompt, "? " and one text item.
  Text readLine(Where where = Where::current());

  // Conversions.
  Text numberToText(float number);
  double textToNumber(const Text& text, Where where = Where::current());

  // Random numbers.
  float timeOfDaySeconds();
  void seedRandom(double seed);
  float nextRandom(float selector);

  // Texts and numbers.
  int textLength(const Text& text);
  void assignText(const Text& source, Text& destination);
  void assignText(Text&& source, Text& destination);
  Text trimLeadingBlanks(const Text& text);
  Text substring(const Text& text, int start, int count, Where where = Where::current());
  Text rightPart(const Text& text, int count, Where where = Where::current());
  Ordering compareTexts(const Text& a, const Text& b);
  double wholePart(double x);
  std::int16_t toIndex(double x);
  Ordering compareNumbers(double a, double b);

  // The closing key wait.
  void waitForKey(std::int32_t seconds);

  // The ways out; none returns.
  [[noreturn]] void restartProgram();
  [[noreturn]] void endProgram();
  [[noreturn]] void breakProgram();
  [[noreturn]] void reportFatalError(ErrorNumber error, Where where = Where::current());

 private:
  // The call site of the game's line input, worked out once per source file.
  console::CallSite lineInputSite(const Where& where);

  console::Console& console_;
  console::ConsoleInput& input_;
  values::RandomGenerator& random_;
  const char* lastFile_ = nullptr;  // the file whose number is in lastFileNumber_
  std::uint16_t lastFileNumber_ = 0;
};

// The call site of the fatal report: a number for the source file and the line.
console::CallSite callSiteOf(const Where& where);

}  // namespace services
