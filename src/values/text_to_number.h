#pragma once
// Reading the number written at the start of a text: a decimal number
// ("-12.5E3", blanks allowed between its characters) or a hexadecimal or
// octal one ("&H4D2", "&O2322", "&2322"), with an optional type suffix
// (! # % & @) that must fit the number. Whatever follows is ignored, and a
// text without a number reads as 0.

#include <optional>
#include <string_view>

#include "values/error_number.h"
#include "values/text.h"

namespace values {

struct NumberResult {
  double value = 0;
  ErrorNumber error = ErrorNumber::none;  // overflow or typeMismatch; value is 0 then
};

NumberResult textToNumber(const Text& text);

// The shortcut textToNumber takes for a text of one to seven decimal digits
// and nothing else (most guesses): their value is a whole number below 10^7,
// exact in a double. Nothing for any other text.
std::optional<double> shortDigitsValue(std::string_view bytes);

// The shortcut textToNumber takes for a text whose first byte starts no
// number (a letter, say: most refused guesses): not a blank, a sign, a
// digit, a point, "&" or an exponent letter, so that no byte of it is read
// and its value is 0 with no error. Nothing for any other text.
std::optional<double> noNumberValue(std::string_view bytes);

// textToNumber without those shortcuts, for checking one against the other.
NumberResult textToNumberInFull(const Text& text);

}  // namespace values
