#pragma once
// The small operations on texts and numbers in which the game is written.
// Positions in texts count from 1. No operation changes its arguments; a text
// result is a new text, never longer than the text it came from. A failure is
// returned as an error number beside the result, never raised.

#include <cstdint>

#include "values/error_number.h"
#include "values/text.h"

namespace values {

enum class Ordering { less, equal, greater };

struct TextResult {
  Text text;
  ErrorNumber error = ErrorNumber::none;
};

// The number of bytes of the text, 0 to 32,767.
int textLength(const Text& text);

// Makes `destination` hold exactly the bytes of `source`; a text given up
// (a result just made) is moved instead of copied.
void assignText(const Text& source, Text& destination);
void assignText(Text&& source, Text& destination);

// The text without its leading blanks; only the byte 0x20 is a blank.
Text trimLeadingBlanks(const Text& text);

// At most `count` bytes of the text from position `start` on; empty when
// `start` lies past the end. A start below 1 or a negative count fails with
// illegalFunctionCall.
TextResult substring(const Text& text, int start, int count);

// The last `count` bytes of the text, the whole text when it is shorter. A
// negative count fails with illegalFunctionCall.
TextResult rightPart(const Text& text, int count);

// Byte by byte as unsigned values; where one text is the start of the other,
// the shorter is the lesser.
Ordering compareTexts(const Text& a, const Text& b);

// The largest whole number not greater than x, with no range limit.
double wholePart(double x);

// x rounded to the nearest whole number, ties to even. Values beyond the
// 16-bit range give its nearer end (-32,768 or 32,767); NaN gives 0.
std::int16_t toIndex(double x);

// The exact comparison of the two values; NaN compares as equal to anything.
Ordering compareNumbers(double a, double b);

}  // namespace values
