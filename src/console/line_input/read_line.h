#pragma once
// Keyboard line input: writes the prompt and "? ", lets the player edit a
// line, ends it, and splits it into the text items asked for. A line that
// does not split into exactly those items is refused with "Redo from start"
// and a new, empty line is asked for.

#include <optional>
#include <string_view>
#include <vector>

#include "console/way_out.h"
#include "values/text.h"

namespace console {

class Console;
class ConsoleInput;

struct InputRequest {
  values::Text prompt;          // written before the question mark
  bool noQuestionMark = false;  // when set, no "? " follows the prompt
  bool noLineEnd = false;       // when set, no line end follows the finished line
};

// Asks for one line holding a single text item and gives that item. Leaves
// the program as the line editor does, on a break or at the end of
// redirected input.
values::Text readLine(Console& console, ConsoleInput& input, const InputRequest& request,
                      CallSite site);

// Splits a line into `count` text items separated by commas. Blanks (space,
// tab, line feed) around an item are skipped. An item in double quotes is
// kept exactly up to the closing quote, or to the end of the line when none
// follows; any other item runs to the next comma or the end of the line,
// less its trailing spaces. Nothing when the line does not hold exactly
// `count` items.
std::optional<std::vector<values::Text>> splitTextItems(std::string_view line, int count);

// Makes the line its single text item, as splitTextItems(line, 1) gives it;
// false, and the line left as it is, when the line does not hold one. A line
// with no quote, no comma and no blank at either end is its own item and is
// not split.
bool toSingleTextItem(values::Text& line);

}  // namespace console
