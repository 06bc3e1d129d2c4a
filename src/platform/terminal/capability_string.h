#pragma once
// Checks on a terminfo string before the program uses it. A parameterised
// string is expanded by terminfo's tiparm(), which takes its parameters as
// numbers or as strings according to the string's own % operators: a `%s`
// or `%l` makes it read a number the program passes as a pointer. Such a
// string is treated as missing. Padding (`$<5>`, `$<3000/>`) asks the
// output routine to wait, which a terminal without a line speed never
// needs: it is taken out, so the program never sleeps on an entry's word.

#include <string>
#include <string_view>

namespace platform {

// Whether every % operator of `capability` is one tiparm() runs on numbers
// alone: no %s, no %l, and nothing it would not know.
bool takesNumbersOnly(std::string_view capability);

// `bytes` with every padding mark taken out; a `$<` that starts no padding
// mark stays as it is, as terminfo's own output leaves it.
std::string withoutPadding(std::string_view bytes);

}  // namespace platform
