#pragma once
// How far a terminal moved its rows when its size changed. The terminal
// itself says it best: the row its cursor is on after the resize, from a
// cursor position report. The cursor stays on its row's text, so the rows
// moved as far as the cursor did. Measured with 40 rows written with CR LF,
// every fifth 70 columns wide, the cursor on row 24 of 25 and row 25 blank
// (the cursor's row after each change; "pulls" rows back from the history):
//
//   terminal          25 to 22  22 to 25  25 to 30  80 to 60 columns, back
//   tmux 3.3a         24 to 22  pulls 3   pulls 5   splits wide rows, row stays
//   xterm 379         24 to 22  pulls 3   pulls 5   cuts wide rows, row stays
//   kitty 0.26        24 to 22  blanks    blanks    splits them, row goes down
//   rxvt-unicode 9.30 24 to 21  pulls 3   pulls 5   splits them, row stays
//   screen 4.9        24 to 21  pulls 3   pulls 5   splits them, row stays
//   zutty 0.14        24 to 21  pulls 3   pulls 5   row stays
//   foot 1.13         24 to 21  pulls 3   pulls 5   splits them, row goes up 1
//   qterminal 1.2     24 to 22  blanks    blanks    row stays
//   dvtm 0.15         24 to 22  pulls 3   pulls 5   row stays
//
// kitty also puts its cursor into column 1, tmux one column left. A row
// split by a narrower terminal is joined again when it widens; where the
// row stays, the pieces that no longer fit went into the history. Rows the
// game writes itself by moving the cursor, rxvt-unicode cuts as xterm does;
// tmux and kitty split them too. dvtm 0.15 counts its reports from 0
// (resize_report.h reads them right) and answers no device attributes
// query. It pulls rows back only while its cursor is on its last row (as it
// was in its row above from 22 rows on); the game's cursor waits at its
// prompt on the row above the last, so a taller dvtm adds blank rows below
// and its report says the cursor stayed, which the game follows. A
// terminal that gives no report is taken to move its rows as tmux does: a
// shorter terminal first drops the rows below its cursor and then pushes
// its top rows into its history, so that the cursor's row stays on the
// screen; a taller one pulls rows back from its history into the top of the
// screen, as many as it holds, and adds blank rows below when it holds no
// more.

#include <cstdint>

namespace platform {

struct HeightChange {
  int oldRows = 0;
  int newRows = 0;
  int cursorRow = 1;              // the terminal's cursor before the change, from 1
  std::uint64_t historyRows = 0;  // the rows the terminal's history is known to hold
};

// How far the terminal's rows moved up as tmux moves them: positive when
// that many went into its history, negative when that many came back from
// it.
int rowsMovedUp(const HeightChange& change);

// A resize the terminal reported its cursor's row after.
struct ReportedResize {
  int oldColumns = 0;
  int newColumns = 0;
  int oldRows = 0;
  int newRows = 0;
  int cursorRow = 1;    // where the renderer left the cursor before it, from 1
  int reportedRow = 1;  // where the terminal reported it after it
};

// How far the rows moved up, as far as the cursor's row moved. A terminal
// that reflows its rows to a new width (kitty, rxvt-unicode, screen, tmux)
// splits rows wider than a narrower width and joins the pieces of rows it
// split when it grows wider again; the game's rows are written with hard
// line ends, so no two of them are ever joined. A cursor that went down on a
// narrowing, or up on a widening, went with those pieces: no row left the
// screen or came back from the history then.
int rowsMovedUp(const ReportedResize& resize);

}  // namespace platform
