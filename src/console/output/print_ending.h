#pragma once
// How a printed item ends.

namespace console {

enum class PrintEnding {
  noEnding,  // the next item follows right after it
  nextZone,  // on to the start of the next print zone of 14 columns, or a new line
  lineEnd,   // the line ends
};

}  // namespace console
