#pragma once
// The decimal text of a single-precision number: a sign position ("-" or a
// blank) and at most 7 significant digits, in plain form (" 1234", " 2.5",
// "-.5") while the number is neither too large nor too small for it, else in
// exponent form (" 1.234568E+07", " 1E-08"). Whole numbers from 0 to 9,999,999
// give a blank and their digits. Infinities give " INF" and "-INF", NaN " NAN".

#include "values/text.h"

namespace values {

Text numberToText(float number);

}  // namespace values
