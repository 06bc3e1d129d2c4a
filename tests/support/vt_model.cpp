/*
 * Replays a stream of terminal output onto a grid of cells. feed cuts the stream into characters,
 * control bytes and escape sequences and keeps an unfinished one in pending_, so the stream may be
 * split between calls at any byte. Whole pieces go to printable, control or escape, which change
 * the cells, the cursor, the attribute and the modes. Rows and columns count from 1, while cells_
 * holds the rows one after another from index 0. An error is only recorded and the replay goes on,
 * so a caller has to look at errors() afterwards.
 */
#include "support/vt_model.h"

#include <algorithm>
#include <charconv>

namespace support {
namespace {

// The console's colour of an ANSI colour number; the mapping is its own
// inverse (blue and red, cyan and brown swap).
constexpr int kConsoleColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Gives at least one number, so callers may read element 0 without asking. A part that is empty or
// not a number stays 0: "" gives {0}, "5;" gives {5, 0}, "1;31" gives {1, 31}.
std::vector<int> numbers(std::string_view params) {
  std::vector<int> out;
  size_t start = 0;
  while (true) {
    const size_t end = std::min(params.find(';', start), params.size());
    int value = 0;
    std::from_chars(params.data() + start, params.data() + end, value);
    out.push_back(value);
    if (end == params.size()) return out;
    start = end + 1;
  }
}

// Judged by the lead byte alone: 0xE2 gives 3, so feed collects two more bytes whatever they are.
size_t utf8Length(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

std::string printableName(std::string_view bytes) {
  std::string out;
  for (char c : bytes) out += c == '\x1b' ? std::string("ESC") : std::string(1, c);
  return out;
}

}  // namespace

VtModel::VtModel(int columns, int rows, bool utf8, bool wrapsAtOnce)
    : columns_(columns),
      rows_(rows),
      utf8_(utf8),
      wrapsAtOnce_(wrapsAtOnce),
      cells_(static_cast<size_t>(columns * rows)) {}

const VtCell& VtModel::cell(int row, int column) const {
  return cells_[static_cast<size_t>((row - 1) * columns_ + (column - 1))];
}

std::string VtModel::text(const std::vector<VtCell>& row) {
  std::string out;
  for (const VtCell& cell : row) out += cell.glyph;
  // For a row of blanks find_last_not_of gives npos, and npos + 1 is 0, so the text is empty.
  return out.substr(0, out.find_last_not_of(' ') + 1);
}

std::vector<VtCell> VtModel::row(int row) const {
  const auto first = cells_.begin() + (row - 1) * columns_;
  return {first, first + columns_};
}

// The rows are moved first, as whole lines of their old width, and only then copied into a grid of
// the new width. row_ follows its line through each step.
void VtModel::resize(int columns, int rows, Rows way) {
  std::vector<std::vector<VtCell>> lines;
  for (int row = 1; row <= rows_; ++row) lines.push_back(this->row(row));
  if (rows < rows_) {
    // From 25 to 20 rows with the cursor in row 23, min(5, 2) drops two rows at the bottom; the
    // loop below then pushes three into the scrollback, which brings the cursor to row 20.
    const int dropped = way == Rows::bottomKept ? 0 : std::min(rows_ - rows, rows_ - row_);
    lines.resize(lines.size() - static_cast<size_t>(dropped));
    while (static_cast<int>(lines.size()) > rows) {
      scrollback_.push_back(lines.front());
      lines.erase(lines.begin());
      --row_;
    }
  }
  // The newest scrollback row comes back first and goes on top, so the cursor's line moves down by
  // one each time.
  while (way != Rows::blankRowsAdded && static_cast<int>(lines.size()) < rows &&
         !scrollback_.empty()) {
    lines.insert(lines.begin(), scrollback_.back());
    scrollback_.pop_back();
    ++row_;
  }
  // The blank rows get the old width, so that the columns gained show "?" in them as in the
  // others.
  lines.resize(static_cast<size_t>(rows), std::vector<VtCell>(static_cast<size_t>(columns_)));
  std::vector<VtCell> cells(static_cast<size_t>(columns * rows), VtCell{"?"});
  for (int row = 1; row <= rows; ++row) {
    const std::vector<VtCell>& line = lines[static_cast<size_t>(row - 1)];
    // A row from the scrollback may have been stored at another width, so its own length bounds
    // the copy too.
    for (int column = 1; column <= std::min(columns, static_cast<int>(line.size())); ++column) {
      cells[static_cast<size_t>((row - 1) * columns + (column - 1))] =
          line[static_cast<size_t>(column - 1)];
    }
  }
  cells_ = std::move(cells);
  columns_ = columns;
  rows_ = rows;
  // With bottomKept the cursor's line can itself go into the scrollback: from 25 to 20 rows, row 2
  // becomes -3 and is put back to 1.
  row_ = std::clamp(row_, 1, rows);
  column_ = std::min(column_, columns);
  pendingWrap_ = false;
}

VtCell& VtModel::at(int row, int column) {
  return cells_[static_cast<size_t>((row - 1) * columns_ + (column - 1))];
}

void VtModel::feed(std::string_view bytes) {
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (!pending_.empty() && pending_[0] == '\x1b') {
      pending_ += c;
      if (pending_.size() == 2 && c == '[') continue;
      // A second byte other than '[' ends the sequence at once. After "ESC [" the first byte from
      // 0x40 to 0x7E ends it, since parameter bytes lie below that range; '[' lies inside it,
      // hence the separate test above.
      if (pending_.size() == 2 || (byte >= 0x40 && byte <= 0x7E)) {
        escape(pending_);
        pending_.clear();
      }
    } else if (!pending_.empty()) {
      pending_ += c;
      if (pending_.size() == utf8Length(static_cast<unsigned char>(pending_[0]))) {
        printable(pending_);
        pending_.clear();
      }
    } else if (c == '\x1b' || (utf8_ && byte >= 0xC0)) {
      pending_ = c;
    } else if (byte < 0x20) {
      control(c);
    } else {
      printable(std::string(1, c));
    }
  }
}

void VtModel::printable(std::string glyph) {
  // The wrap put off at the last column happens now: on 80 columns the 80th character leaves the
  // cursor in column 80, and the 81st goes into column 1 of the next row.
  if (pendingWrap_) {
    column_ = 1;
    pendingWrap_ = false;
    lineFeed();
  }
  if (inserting_) {
    const auto first = cells_.begin() + (row_ - 1) * columns_;
    // Moves the cells from the cursor on one to the right, and the row's last one is lost. It goes
    // backwards because the two ranges overlap.
    std::move_backward(first + column_ - 1, first + columns_ - 1, first + columns_);
  }
  at(row_, column_) = VtCell{std::move(glyph), attribute_};
  if (column_ == columns_ && wrapsAtOnce_) {
    column_ = 1;
    lineFeed();
  } else if (column_ == columns_) {
    pendingWrap_ = true;
  } else {
    ++column_;
  }
}

void VtModel::control(char c) {
  if (c == '\r') {
    column_ = 1;
    pendingWrap_ = false;
  } else if (c == '\n') {
    if (pendingWrap_) error("LF from a pending wrap");
    lineFeed();
  } else if (c == '\b') {
    moveBy(0, -1, "BS");
  } else if (c == '\a') {
    ++bells_;
  } else {
    error("control byte " + std::to_string(static_cast<unsigned char>(c)));
  }
}

void VtModel::escape(std::string_view sequence) {
  if (sequence.size() < 3 || sequence[1] != '[') {
    error("escape " + printableName(sequence));
    return;
  }
  // Leaves out "ESC [" and the final byte: "ESC[1;31m" has the parameters "1;31".
  std::string_view params = sequence.substr(2, sequence.size() - 3);
  const char final = sequence.back();
  if (!params.empty() && params[0] == '?') {
    privateMode(params.substr(1), final);
  } else if (final == 'q' && !params.empty() && params.back() == ' ') {
    shape_ = numbers(params.substr(0, params.size() - 1))[0];
  } else {
    csi(params, final);
  }
}

void VtModel::privateMode(std::string_view params, char final) {
  // Mode 25 shows or hides the cursor; setting or resetting mode 12 is accepted and changes
  // nothing.
  if (params == "25" && (final == 'h' || final == 'l')) {
    visible_ = final == 'h';
  } else if (params != "12" || (final != 'h' && final != 'l')) {
    error("private mode " + std::string(params) + final);
  }
}

void VtModel::csi(std::string_view params, char final) {
  const std::vector<int> n = numbers(params);
  // A missing or zero parameter means 1 for moves and counts. EL and ED look at n[0] itself, where
  // 0 has a meaning of its own.
  const int first = n[0] == 0 ? 1 : n[0];
  switch (final) {
    case 'H': {
      const int column = n.size() > 1 && n[1] != 0 ? n[1] : 1;
      if (first > rows_ || column > columns_) error("CUP outside the screen");
      row_ = std::min(first, rows_);
      column_ = std::min(column, columns_);
      pendingWrap_ = false;
      return;
    }
    case 'A':
      return moveBy(-first, 0, "CUU");
    case 'B':
      return moveBy(first, 0, "CUD");
    case 'C':
      return moveBy(0, first, "CUF");
    case 'D':
      return moveBy(0, -first, "CUB");
    case 'G':
      // An absolute column becomes a distance, so that moveBy makes its checks here too: column 4
      // from column 10 is a move by -6.
      return moveBy(0, first - column_, "CHA");
    case 'd':
      return moveBy(first - row_, 0, "VPA");
    case 'm':
      return selectGraphics(params);
    case 'K':
      if (n[0] != 0 || pendingWrap_) error("EL " + std::string(params));
      for (int column = column_; column <= columns_; ++column) at(row_, column) = {" ", attribute_};
      return;
    case 'X':
      return eraseCells(first, false);
    case 'P':
      return eraseCells(first, true);
    case 'h':
    case 'l':
      if (params != "4") return error("mode " + std::string(params) + final);
      inserting_ = final == 'h';
      return;
    case 'J':
      if (n[0] != 2) error("ED " + std::string(params));
      std::fill(cells_.begin(), cells_.end(), VtCell{" ", attribute_});
      return;
    default:
      error("CSI " + std::string(params) + final);
  }
}

void VtModel::selectGraphics(std::string_view params) {
  // Bits 0 to 3 hold the foreground, 4 to 6 the background, 7 the blink. Starting from the current
  // attribute keeps what the sequence does not name: "31;44" on 0x07 gives foreground 4 and
  // background 1, so 0x14.
  int foreground = attribute_ & 15;
  int background = (attribute_ >> 4) & 7;
  bool blink = attribute_ & 0x80;
  for (int p : numbers(params)) {
    if (p == 0) {
      foreground = 7;
      background = 0;
      blink = false;
    } else if (p >= 30 && p <= 37) {
      foreground = kConsoleColour[p - 30];
    } else if (p >= 90 && p <= 97) {
      foreground = 8 + kConsoleColour[p - 90];
    } else if (p >= 40 && p <= 47) {
      background = kConsoleColour[p - 40];
    } else if (p == 5) {
      blink = true;
    } else {
      error("SGR " + std::to_string(p));
    }
  }
  attribute_ = static_cast<console::Byte>(foreground | background << 4 | (blink ? 0x80 : 0));
}

void VtModel::moveBy(int rows, int columns, std::string_view what) {
  if (pendingWrap_) error(std::string(what) + " from a pending wrap");
  const int row = row_ + rows;
  const int column = column_ + columns;
  if (row < 1 || row > rows_ || column < 1 || column > columns_) {
    // The move is still made, as far as the edge, so the cursor stays on the grid.
    error(std::string(what) + " against an edge");
  }
  row_ = std::clamp(row, 1, rows_);
  column_ = std::clamp(column, 1, columns_);
  pendingWrap_ = false;
}

void VtModel::lineFeed() {
  pendingWrap_ = false;
  if (row_ < rows_) {
    ++row_;
    return;
  }
  // Saved before the cells move up over it. The new bottom row takes the current attribute, not
  // the default one.
  scrollback_.push_back(row(1));
  std::move(cells_.begin() + columns_, cells_.end(), cells_.begin());
  std::fill(cells_.end() - columns_, cells_.end(), VtCell{" ", attribute_});
  ++scrolls_;
}

// ECH blanks `count` cells from the cursor; DCH (`shift`) takes them out and
// moves the rest of the row left, blanks coming in at its end.
void VtModel::eraseCells(int count, bool shift) {
  if (pendingWrap_) error("ECH or DCH from a pending wrap");
  const auto first = cells_.begin() + (row_ - 1) * columns_;
  const auto from = first + column_ - 1;
  const auto end = first + columns_;
  // A count beyond the row's end is cut: in column 78 of 80, a count of 10 takes 3 cells.
  const auto taken = std::min<std::ptrdiff_t>(count, end - from);
  if (shift) std::move(from + taken, end, from);
  std::fill(shift ? end - taken : from, shift ? end : from + taken, VtCell{" ", attribute_});
}

void VtModel::error(std::string what) {
  errors_.push_back(std::move(what));
}

}  // namespace support
