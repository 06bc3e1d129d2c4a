#pragma once
// The texts of the reports that end a run.

#include <string>

#include "console/way_out.h"

namespace program {

// The text of an error number: "Overflow" for 6, "Unprintable error" for a
// number without a text of its own.
std::string_view errorText(std::uint16_t errorNumber);

// The whole fatal report: CR LF, the text, the module and the address, CR LF.
std::string fatalReport(std::uint16_t errorNumber, console::CallSite site);

// The message of NO87: its value from the first non-blank character, with CR
// LF; nothing for a value of blanks only.
std::string no87Message(const std::string& value);

}  // namespace program
