#pragma once
// Reading the number written at the start of a text: a decimal number
// ("-12.5E3", blanks allowed between its characters) or a hexadecimal or
// octal one ("&H4D2", "&O2322", "&2322"), with an optional type suffix
// (! # % & @) that must fit the number. Whatever follows is ignored, and a
// text without a number reads as 0.

#include "values/error_number.h"
#include "values/text.h"

namespace values {

struct NumberResult {
  double value = 0;
  ErrorNumber error = ErrorNumber::none;  // overflow or typeMismatch; value is 0 then
};

NumberResult textToNumber(const Text& text);

}  // namespace values
