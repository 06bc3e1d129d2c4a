#pragma once
// The line editor's display when standard input and output are both
// redirected: nothing is drawn, the console position is left alone and the
// cursor is never shown, so the screen's cursor stays hidden where the
// console's last move put it.

#include <cstddef>
#include <string_view>

#include "console/output/screen.h"

namespace console {

class Console;

class SilentDisplay {
 public:
  explicit SilentDisplay(Console& console) { static_cast<void>(console); }
  void show(std::string_view line, std::size_t cursor) {
    static_cast<void>(line);
    static_cast<void>(cursor);
  }
  void writeToEnd(std::string_view line, std::size_t cursor) { show(line, cursor); }
  void showCursorForWait(CursorShape shape) { static_cast<void>(shape); }
  void hideCursor(CursorShape shape) { static_cast<void>(shape); }
  void present() {}
};

}  // namespace console
