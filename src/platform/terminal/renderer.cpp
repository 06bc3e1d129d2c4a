// clang-format off
// The renderer's frames. Every sequence it sends comes from the terminal's
// capabilities; one the terminal lacks is never sent, and a move it lacks is
// made another way. The capabilities, with their xterm form:
//
//   capability         what it does                        xterm form
//   clear              clear the screen, cursor home       ESC [ H ESC [ 2 J
//   el                 blank to the end of the row         ESC [ K
//                      (without it ech, ESC [ n X, or
//                      blanks; the last cell of the last
//                      row of a terminal that wraps there
//                      at once with ech, dch1 ESC [ P, or
//                      insert mode smir ESC [ 4 h, rmir
//                      ESC [ 4 l, else not at all)
//   cup                cursor to row r, column c           ESC [ r ; c H
//   home               cursor to row 1, column 1           ESC [ H
//   cr                 cursor to column 1                  CR
//   cuu1               one cell up                         ESC [ A
//   cud1               one cell down                       LF
//   cuf1               one cell right                      ESC [ C
//   cub1               one cell left                       BS
//   cuu cud            n cells up, down                    ESC [ n A, ESC [ n B
//   cuf cub            n cells right, left                 ESC [ n C, ESC [ n D
//   hpa                cursor to column c                  ESC [ c G
//   vpa                cursor to row r                     ESC [ r d
//   civis              hide the cursor                     ESC [ ? 25 l
//   cnorm              show the cursor                     ESC [ ? 12 l ESC [ ? 25 h
//   Ss                 cursor shape n: 4 underline,        ESC [ n SP q
//                      2 block, 0 the terminal's own
//   sgr0               attribute 7, the default colours    ESC [ m
//   sgr0 setaf setab   any other attribute: sgr0, then     ESC [ m ESC [ 3f m ESC [ 4b m
//                      its foreground (8 to 15 for a       (ESC [ 9f m for a bright one)
//                      bright one where the terminal has
//                      16 colours) and its background
//   ind                the whole screen up one row,        LF
//                      sent at the bottom row
//   (the bell)         at the end of a frame, once for     BEL
//                      each ring
//
// Then the cells' characters, in the terminal's codeset.
//
// Without Ss, the DECSCUSR form above is sent for a TERM of xterm's kin,
// rxvt-unicode, mlterm and st. The shape put back is the style the terminal
// reported at start, else the entry's Se, else ESC [ 2 SP q in rxvt-unicode
// and mlterm (the steady block they start with), else ESC [ 0 SP q. On the Linux console the cursor size
// ESC [ ? 2 c (underline) or ESC [ ? 4 c (half block) is sent after cnorm,
// which puts the console's own size back.
//
// clear is sent once, in the first frame; a later repaint (after a resize or
// a stop) rewrites every row and blanks its rest (el), since a terminal
// may keep the rows a clear wipes (tmux's scroll-on-clear) and they would
// reach its scrollback twice.
//
// Every row that left the top of the model since the last frame is handed
// to the terminal's scrollback in turn: drawn on row 1, then the whole screen
// scrolled with ind at the bottom row (blanked first, so the row the scroll
// brings up is blank). The difference follows as usual.
//
// The terminal's row r shows the model's row r + offset. A resize moves the
// terminal's rows as far as its cursor moved (resize_history.h), and the
// offset follows them, so that the rows the terminal pushed into its history
// are not drawn again and the rows it pulled back stay where they came. The
// rows are written with hard line ends (the cursor never wraps from one to
// the next), so a terminal that reflows its rows to a new width never joins
// two of them: only a row wider than the new width is split. After that
// the terminal scrolls (with ind, as above) only as far as it must to show
// the model's last row, or, in a terminal shorter than the model, the rows
// down to the cursor and the last written one.
//
// LF is sent as a move only where it cannot scroll (above the last row); it
// scrolls as ind and at finish(), where the scroll is meant. Output
// post-processing is off in raw mode, so LF moves straight down. After
// writing the last column the terminal holds a pending wrap, which terminals
// resolve differently for relative moves; from there the renderer moves only
// with CR or an absolute move.
// clang-format on

#include "platform/terminal/renderer.h"

#include <algorithm>
#include <utility>

#include "console/way_out.h"
#include "platform/streams/fd_streams.h"
#include "platform/terminal/resize_history.h"

namespace platform {
namespace {

using console::Byte;
using console::Cell;
using console::CursorShape;

constexpr int kUnderlineShape = 4;
constexpr int kBlockShape = 2;
constexpr int kTerminalShape = 0;

// ANSI colour numbers of the console's colours 0 to 7 (blue and red, cyan
// and brown swap places).
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The Linux console's cursor sizes.
constexpr int kLinuxUnderline = 2;
constexpr int kLinuxHalfBlock = 4;

// The colours with the bright bit take the upper eight where the terminal
// has them.
constexpr int kBrightColours = 16;

// More rows than any terminal shows: a scroll of the model by more than this
// between two frames counts as this many.
constexpr std::uint64_t kFarScroll = 1U << 20;

bool isBlank(const Cell& cell) {
  return cell == Cell{};
}

}  // namespace

Renderer::Renderer(const console::Screen& screen, int fd, const Codeset& codeset,
                   const TermCaps& caps, Waiter& waiter)
    : screen_(screen),
      fd_(fd),
      caps_(caps),
      moves_(caps_),
      terminalColumns_(screen.width()),
      terminalRows_(screen.rows()),
      shown_(static_cast<size_t>(screen.width() * screen.rows())),
      rowKnown_(static_cast<size_t>(screen.rows()), false),
      blankRow_(static_cast<size_t>(screen.width())),
      scrollsTaken_(screen.rowsScrolledOff()),
      waiter_(waiter) {
  for (int b = 0; b < 256; ++b)
    glyphs_[static_cast<size_t>(b)] = codeset.show(static_cast<Byte>(b));
}

bool Renderer::presentFrame() {
  if (held_) return true;
  const console::ScreenCursor& cursor = screen_.cursor();
  buildFrame(CursorTarget{cursor.at, cursor.visible,
                          cursor.shape == CursorShape::block ? kBlockShape : kUnderlineShape});
  return send();
}

void Renderer::present() {
  if (!presentFrame()) console::leaveBy(console::WayOutKind::hangUp);
}

bool Renderer::repaintAll() {
  forgetTerminal();
  return presentFrame();
}

void Renderer::setTerminalSize(int columns, int rows, std::optional<int> cursorRow) {
  if (columns < 1 || rows < 1) return;
  if (started_ && (rows != terminalRows_ || cursorRow)) followResize(columns, rows, cursorRow);
  terminalColumns_ = columns;
  terminalRows_ = rows;
  shown_.assign(static_cast<size_t>(rows * screen_.width()), Cell{});
  rowKnown_.assign(static_cast<size_t>(rows), false);
  forgetTerminal();
}

// The terminal moved its rows for its new size: the offset moves with them,
// and so does the cursor.
void Renderer::followResize(int columns, int rows, std::optional<int> cursorRow) {
  const int before = cursor_.known ? cursor_.at.row : cursorRow_;
  const int moved = cursorRow
                        ? rowsMovedUp(ReportedResize{terminalColumns_, columns, terminalRows_, rows,
                                                     before, *cursorRow})
                        : rowsMovedUp(HeightChange{terminalRows_, rows, before, historyRows_});
  offset_ += moved;
  const auto count = static_cast<std::uint64_t>(moved < 0 ? -moved : moved);
  historyRows_ = moved >= 0 ? historyRows_ + count : historyRows_ - std::min(historyRows_, count);
  cursorRow_ = std::clamp(before - moved, 1, rows);
}

bool Renderer::finish(int row, int column) {
  const bool fullRow = column > screen_.width();
  buildFrame(CursorTarget{{row, fullRow ? 1 : column}, true, kTerminalShape});
  if (fullRow) {
    // Column 1 of the next row; on the terminal's last row LF scrolls it.
    if (cursor_.at.row < terminalRows_) {
      reach(cursor_.at.row + 1, 1);
    } else {
      setAttribute(console::kDefaultAttribute);
      frame_ += "\n";
      shiftShownUp();
    }
  }
  setAttribute(console::kDefaultAttribute);
  return send();
}

std::string Renderer::exitSequence() const {
  std::string out = caps_.showCursor;
  if (caps_.cursorSize.empty()) out += shapeSequence(kTerminalShape);
  return out + caps_.resetAttributes;
}

void Renderer::buildFrame(const CursorTarget& target) {
  frame_.clear();
  if (!started_) startOver();
  if (!target.visible && cursorVisible_ != false) {
    frame_ += caps_.hideCursor;
    cursorVisible_ = false;
  }
  followModel();
  for (int row = 1; row <= terminalRows_; ++row) drawTerminalRow(row);
  if (target.visible) placeCursor(target);
  if (cursor_.known) cursorRow_ = cursor_.at.row;
}

// The first frame: the terminal's content is unknown, so clear it; from then
// on it shows a blank model with the cursor at home.
void Renderer::startOver() {
  frame_ += caps_.resetAttributes + caps_.clear;
  attribute_ = console::kDefaultAttribute;
  std::fill(shown_.begin(), shown_.end(), Cell{});
  std::fill(rowKnown_.begin(), rowKnown_.end(), true);
  offset_ = 0;
  cursor_ = TerminalCursor{{1, 1}, true, false};
  cursorVisible_.reset();
  cursorShape_.reset();
  started_ = true;
}

// After a resize or a stop nothing the terminal shows is known: every row is
// written whole at the next frame, and every move is absolute.
void Renderer::forgetTerminal() {
  std::fill(rowKnown_.begin(), rowKnown_.end(), false);
  cursor_ = TerminalCursor{};
  attribute_.reset();
  cursorVisible_.reset();
  cursorShape_.reset();
}

// Follows the rows that left the top of the model since the last frame, then
// scrolls the terminal as far as the model's rows to be shown need, each row
// that goes into its history drawn on row 1 first. Where the cursor's row is
// already in the terminal's history, the model is drawn again from the top.
void Renderer::followModel() {
  const std::uint64_t total = screen_.rowsScrolledOff();
  const std::uint64_t taken = std::exchange(scrollsTaken_, total);
  offset_ -= static_cast<int>(std::min(total - taken, kFarScroll));
  const int most = screen_.cursor().at.row - 1;
  const int least = std::min(lowestRowShown() - terminalRows_, most);
  if (offset_ > most) {
    offset_ = std::min(most, std::max(least, 0));
    std::fill(rowKnown_.begin(), rowKnown_.end(), false);
    return;
  }
  while (offset_ < least) scrollTerminalUp(least, taken);
}

// The model's row the terminal must show at its bottom row or above: the
// last one where the terminal has room for the whole model, else the lower
// of the cursor's row and the last written one.
int Renderer::lowestRowShown() const {
  if (terminalRows_ >= screen_.rows()) return screen_.rows();
  int written = screen_.rows();
  while (written > 1 && std::ranges::all_of(screen_.row(written), isBlank)) --written;
  return std::max(written, screen_.cursor().at.row);
}

// One row of the terminal into its history: the row it shows drawn first,
// from the model or from the rows that left it. A row that left the model
// since the last frame and is no longer kept cannot be drawn: the terminal
// skips to the oldest row kept instead, without scrolling.
void Renderer::scrollTerminalUp(int least, std::uint64_t taken) {
  const int modelRow = 1 + offset_;
  const std::uint64_t total = screen_.rowsScrolledOff();
  const auto kept = static_cast<std::uint64_t>(screen_.scrollRecordSize());
  const std::int64_t line = static_cast<std::int64_t>(total) + modelRow;
  const std::int64_t oldestKept = static_cast<std::int64_t>(total > kept ? total - kept + 1 : 1);
  if (modelRow >= 1) {
    drawRow(1, screen_.row(modelRow));
  } else if (line >= oldestKept) {
    drawRow(1, screen_.scrolledOffRow(static_cast<std::uint64_t>(line)));
  } else if (line > static_cast<std::int64_t>(taken) || caps_.scrollForward.empty()) {
    offset_ = std::min<std::int64_t>(least, oldestKept - static_cast<std::int64_t>(total) - 1);
    std::fill(rowKnown_.begin(), rowKnown_.end(), false);
    return;
  }
  if (caps_.scrollForward.empty()) {
    offset_ = least;
    std::fill(rowKnown_.begin(), rowKnown_.end(), false);
    return;
  }
  scrollUpOneRow();
}

// The whole screen moves up one row and the bottom row comes up blank with
// the default colours.
void Renderer::scrollUpOneRow() {
  setAttribute(console::kDefaultAttribute);
  const int bottom = terminalRows_;
  if (!rowIsBlank(bottom)) blankToRowEnd(bottom, 1);
  reach(bottom, cursor_.known && !cursor_.pendingWrap ? cursor_.at.column : 1);
  frame_ += caps_.scrollForward;
  shiftShownUp();
  ++offset_;
  ++historyRows_;
}

// The terminal's row shows the model's row at the offset; below the model it
// is blank, and above it (rows the terminal brought back from its history)
// it is left as it is.
void Renderer::drawTerminalRow(int row) {
  const int modelRow = row + offset_;
  if (modelRow < 1) return;
  drawRow(row,
          modelRow > screen_.rows() ? std::span<const Cell>(blankRow_) : screen_.row(modelRow));
}

bool Renderer::rowIsBlank(int row) const {
  if (!rowKnown_[static_cast<size_t>(row - 1)]) return false;
  for (int column = 1; column <= screen_.width(); ++column) {
    if (!isBlank(shown(row, column))) return false;
  }
  return true;
}

// What the terminal shows after its screen moved up one row: the model-sized
// rows move up, and the last comes up blank.
void Renderer::shiftShownUp() {
  const auto width = static_cast<long>(screen_.width());
  std::move(shown_.begin() + width, shown_.end(), shown_.begin());
  std::fill(shown_.end() - width, shown_.end(), Cell{});
  std::move(rowKnown_.begin() + 1, rowKnown_.end(), rowKnown_.begin());
  rowKnown_.back() = true;
}

void Renderer::drawRow(int row, std::span<const Cell> cells) {
  if (!rowKnown_[static_cast<size_t>(row - 1)]) return rewriteRow(row, cells);
  const int columns = visibleColumns();
  int lastChanged = 0;
  for (int column = columns; column >= 1 && lastChanged == 0; --column) {
    if (cells[column - 1] != shown(row, column)) lastChanged = column;
  }
  int blankFrom = columns + 1;  // the model is blank from here to the row's end
  while (blankFrom > 1 && isBlank(cells[blankFrom - 2])) --blankFrom;
  for (int column = 1; column <= lastChanged; ++column) {
    if (cells[column - 1] == shown(row, column)) continue;
    if (column >= blankFrom && blanksRestSooner(row, column, lastChanged)) {
      return blankToRowEnd(row, column);
    }
    reach(row, column);
    put(row, column, cells[column - 1]);
  }
}

// A row whose content on the terminal is unknown: its cells up to the last
// that is not blank, then one erase of the rest of the terminal's row.
void Renderer::rewriteRow(int row, std::span<const Cell> cells) {
  const int columns = visibleColumns();
  int end = columns;
  while (end >= 1 && isBlank(cells[end - 1])) --end;
  for (int column = 1; column <= end; ++column) {
    reach(row, column);
    put(row, column, cells[column - 1]);
  }
  if (end < terminalColumns_) blankToRowEnd(row, end + 1);
  rowKnown_[static_cast<size_t>(row - 1)] = true;
}

// Whether blanking the row from `column` to its end in one go is shorter
// than writing the changed blanks up to `lastChanged`, or the only way where
// those reach a last cell that must not be written.
bool Renderer::blanksRestSooner(int row, int column, int lastChanged) const {
  if (lastCellScrolls(row) && lastChanged == terminalColumns_) return true;
  const auto written = static_cast<size_t>(lastChanged - column + 1);
  if (!caps_.clearToEol.empty()) return caps_.clearToEol.size() < written;
  return !caps_.eraseChars.empty() &&
         caps_.expand(caps_.eraseChars, terminalColumns_ - column + 1).size() < written;
}

// Whether a cell written at the end of the terminal's `row` would scroll the
// screen.
bool Renderer::lastCellScrolls(int row) const {
  return caps_.wrapsAtLastColumn && row == terminalRows_;
}

// Blanks the terminal's row from `column` to its end with the default
// colours: with el, else with ech where it is shorter than blanks or the
// last cell must not be written, else with blanks.
void Renderer::blankToRowEnd(int row, int column) {
  setAttribute(console::kDefaultAttribute);
  const int count = terminalColumns_ - column + 1;
  const std::string erase = caps_.expand(caps_.eraseChars, count);
  if (!caps_.clearToEol.empty() ||
      (!erase.empty() && (lastCellScrolls(row) || erase.size() < static_cast<size_t>(count)))) {
    reach(row, column);
    frame_ += caps_.clearToEol.empty() ? erase : caps_.clearToEol;
  } else {
    writeBlanks(row, column, lastCellScrolls(row) ? terminalColumns_ - 1 : terminalColumns_);
    if (lastCellScrolls(row)) blankLastCell(row, column);
  }
  for (int c = column; c <= visibleColumns(); ++c) shown(row, c) = Cell{};
}

// Blanks written over the terminal's row from `first` to `last`.
void Renderer::writeBlanks(int row, int first, int last) {
  if (first > last) return;
  reach(row, first);
  frame_.append(static_cast<size_t>(last - first + 1), ' ');
  wrote(row, last);
}

// The last cell of the terminal's last row, which a written cell would
// scroll, blanked by deleting it, or by inserting the cell before it again so
// that a blank written there is pushed into it; where the terminal can do
// neither, the cell keeps what it shows.
void Renderer::blankLastCell(int row, int column) {
  const int last = terminalColumns_;
  if (!caps_.deleteChar.empty()) {
    reach(row, last);
    frame_ += caps_.deleteChar;
  } else if (!caps_.insertOn.empty() && !caps_.insertOff.empty() && last > 1) {
    const Cell before = column < last || last - 1 > screen_.width() ? Cell{} : shown(row, last - 1);
    if (column == last) writeBlanks(row, last - 1, last - 1);
    reach(row, last - 1);
    frame_ += caps_.insertOn;
    setAttribute(before.attribute);
    frame_ += glyphs_[before.character];
    frame_ += caps_.insertOff;
    cursor_ = TerminalCursor{{row, last}, true, false};
    setAttribute(console::kDefaultAttribute);
  }
}

// Brings the terminal's cursor to (row, column): by writing again the cells
// in between when that is shorter, otherwise by the cheapest move.
void Renderer::reach(int row, int column) {
  if (cursor_.known && !cursor_.pendingWrap && cursor_.at.row == row &&
      cursor_.at.column < column) {
    const std::string move = moves_.cheapest(cursor_, row, column);
    const auto rewrite = rewriteCost(row, cursor_.at.column, column);
    if (rewrite && *rewrite <= move.size()) {
      while (cursor_.at.column < column) put(row, cursor_.at.column, shown(row, cursor_.at.column));
      return;
    }
    frame_ += move;
  } else {
    frame_ += moves_.cheapest(cursor_, row, column);
  }
  cursor_ = TerminalCursor{{row, column}, true, false};
}

// The bytes that write the unchanged cells from..to-1 again, when they all
// have the current attribute.
std::optional<size_t> Renderer::rewriteCost(int row, int from, int to) const {
  size_t bytes = 0;
  for (int column = from; column < to; ++column) {
    const Cell& cell = shown(row, column);
    if (cell.attribute != attribute_) return std::nullopt;
    bytes += glyphs_[cell.character].size();
  }
  return bytes;
}

void Renderer::put(int row, int column, Cell cell) {
  setAttribute(cell.attribute);
  frame_ += glyphs_[cell.character];
  shown(row, column) = cell;
  wrote(row, column);
}

// Where the cursor stands after a cell written at (row, column): the next
// cell, or a pending wrap at the last column; a terminal that wraps at once
// there is trusted with no relative move, since terminals that share its
// entry (tmux under an old one) differ.
void Renderer::wrote(int row, int column) {
  if (column < terminalColumns_) {
    cursor_ = TerminalCursor{{row, column + 1}, true, false};
  } else if (caps_.wrapsAtLastColumn) {
    cursor_ = TerminalCursor{};
  } else {
    cursor_ = TerminalCursor{{row, column}, true, true};
  }
}

void Renderer::placeCursor(const CursorTarget& target) {
  const int row = std::clamp(target.at.row - offset_, 1, terminalRows_);
  const int column = std::clamp(target.at.column, 1, visibleColumns());
  if (!cursor_.known || cursor_.pendingWrap || cursor_.at.row != row ||
      cursor_.at.column != column) {
    reach(row, column);
  }
  if (cursorVisible_ != true) {
    frame_ += caps_.showCursor;
    cursorVisible_ = true;
    // The Linux console's cnorm puts its own cursor size back.
    if (!caps_.cursorSize.empty()) cursorShape_ = kTerminalShape;
  }
  if (cursorShape_ != target.shape) {
    frame_ += shapeSequence(target.shape);
    cursorShape_ = target.shape;
  }
}

// The sequence that gives the cursor `shape`; nothing where the terminal
// cannot change it.
std::string Renderer::shapeSequence(int shape) const {
  if (shape == kTerminalShape && terminalStyle_ && caps_.shapesByDecscusr()) {
    return caps_.expand(caps_.cursorShape, *terminalStyle_);
  }
  if (shape == kTerminalShape && !caps_.cursorShapeReset.empty()) return caps_.cursorShapeReset;
  if (!caps_.cursorShape.empty()) return caps_.expand(caps_.cursorShape, shape);
  if (caps_.cursorSize.empty()) return {};
  if (shape == kTerminalShape) return caps_.showCursor;
  return caps_.expand(caps_.cursorSize, shape == kBlockShape ? kLinuxHalfBlock : kLinuxUnderline);
}

void Renderer::setAttribute(Byte attribute) {
  if (attribute_ == attribute) return;
  frame_ += attributeSequence(attribute);
  attribute_ = attribute;
}

// Everything off, then the attribute's colours (where the terminal has
// colours).
std::string Renderer::attributeSequence(Byte attribute) const {
  std::string out = caps_.resetAttributes;
  if (attribute == console::kDefaultAttribute) return out;
  int foreground = kAnsiColour[attribute & 7];
  if ((attribute & 8) != 0 && caps_.colours >= kBrightColours) foreground += 8;
  out += caps_.expand(caps_.foreground, foreground);
  return out + caps_.expand(caps_.background, kAnsiColour[(attribute >> 4) & 7]);
}

bool Renderer::send() {
  frame_.append(static_cast<size_t>(std::exchange(bells_, 0)), '\a');
  if (frame_.empty()) return true;
  // A signal acted on while the frame waits (a continue) may build the next
  // one; the frame under way is kept apart from it.
  std::string frame;
  frame.swap(frame_);
  const Written written = writeTriedFirst(waiter_, fd_, frame);
  frame.clear();
  if (frame_.empty()) frame_.swap(frame);  // its room serves the next frame
  return written == Written::all;
}

// shown_ holds the terminal's rows, each as wide as the model.
const Cell& Renderer::shown(int row, int column) const {
  return shown_[static_cast<size_t>((row - 1) * screen_.width() + (column - 1))];
}

Cell& Renderer::shown(int row, int column) {
  return shown_[static_cast<size_t>((row - 1) * screen_.width() + (column - 1))];
}

int Renderer::visibleColumns() const {
  return std::min(screen_.width(), terminalColumns_);
}

}  // namespace platform
