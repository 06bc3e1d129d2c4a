/*
 * Turns rows of the screen model into UTF-8 lines, gathering each row's CP866 bytes before
 * converting them together.
 */
#include "support/screen_text.h"

#include "values/cp866.h"

namespace support {

std::string screenRow(const console::Screen& screen, int row) {
  std::string bytes;
  for (int column = 1; column <= screen.width(); ++column) {
    bytes.push_back(static_cast<char>(screen.cell(row, column).character));
  }
  std::string shown = values::cp866ToUtf8(bytes);
  // For a blank row the search gives npos, and npos + 1 wraps to 0, so the whole row is erased.
  shown.erase(shown.find_last_not_of(' ') + 1);
  return shown;
}

std::vector<std::string> screenRows(const console::Screen& screen) {
  std::vector<std::string> rows;
  for (int row = 1; row <= screen.rows(); ++row) rows.push_back(screenRow(screen, row));
  return rows;
}

}  // namespace support
