#pragma once
// Brings the terminal in line with the screen model. The renderer remembers
// what the terminal shows (its cells, its cursor, its attributes) and at each
// present() sends only the difference, in one write().

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "console/devices.h"
#include "console/output/screen.h"
#include "console/position.h"
#include "platform/streams/codeset.h"
#include "platform/terminal/cursor_moves.h"
#include "platform/terminal/terminfo_caps.h"
#include "platform/waiter.h"

namespace platform {

class Renderer : public console::Display {
 public:
  // Draws `screen` on the terminal open at `fd`, whose size is taken to be
  // the screen's until setTerminalSize() says otherwise. Nothing is sent
  // before the first present(), which clears the terminal and draws it all.
  // A frame waits for the terminal to take it in `waiter`.
  Renderer(const console::Screen& screen, int fd, const Codeset& codeset, const TermCaps& caps,
           Waiter& waiter);
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Sends the difference between the model and the terminal (nothing when
  // there is none), the cursor shown or hidden as the model's cursor says.
  // The rows that left the top of the model since the last frame go into
  // the terminal's scrollback first. False when the terminal refuses the
  // frame (it has hung up).
  bool presentFrame();
  // presentFrame() for the console: a terminal that refuses the frame ends
  // the program by the hang-up way out.
  void present() override;
  // The terminal's bell, rung at the end of the next frame (one byte 7 for
  // each ring), so that it sounds when the player sees what rang it.
  void ring() override { ++bells_; }
  // Draws the whole model again, row by row, at once (after a resize, or
  // when the terminal may have been changed behind our back); false when
  // the terminal refuses it.
  bool repaintAll();
  // The terminal's new size: the model is drawn into it cut or padded, below
  // the rows the terminal keeps from before, and the next frame repaints
  // everything. `cursorRow` is the row the terminal reported its cursor on
  // after the resize; without it the terminal is taken to have moved its
  // rows as one block, as tmux does (resize_history.h).
  void setTerminalSize(int columns, int rows, std::optional<int> cursorRow = std::nullopt);
  // While held, no frame is sent: the terminal is being asked where a resize
  // left its rows, and a frame drawn meanwhile would move its cursor.
  void holdFrames(bool held) { held_ = held; }
  // The last frame: the model, then the cursor shown at the console position
  // (row, column) in the terminal's own shape, attributes back to the
  // terminal's defaults. Column width + 1 (a full row) puts the cursor at
  // column 1 of the next row, scrolling the terminal when it is the last.
  // False when the terminal refuses it.
  bool finish(int row, int column);
  // Shows the cursor in the terminal's own shape and resets the attributes,
  // without moving anything: for leaving the program on any other road.
  std::string exitSequence() const;
  // The DECSCUSR style the terminal reported at start: the shape put back
  // from now on.
  void useTerminalStyle(int style) { terminalStyle_ = style; }

 private:
  using TerminalCursor = KnownCursor;
  struct CursorTarget {
    console::Position at;
    bool visible = false;
    int shape = 0;  // the DECSCUSR parameter
  };

  void buildFrame(const CursorTarget& target);
  void startOver();
  void forgetTerminal();
  void followResize(int columns, int rows, std::optional<int> cursorRow);
  void followModel();
  int lowestRowShown() const;
  void scrollTerminalUp(int least, std::uint64_t taken);
  void scrollUpOneRow();
  void drawTerminalRow(int row);
  bool rowIsBlank(int row) const;
  void shiftShownUp();
  void drawRow(int row, std::span<const console::Cell> cells);
  void rewriteRow(int row, std::span<const console::Cell> cells);
  bool blanksRestSooner(int row, int column, int lastChanged) const;
  bool lastCellScrolls(int row) const;
  void blankToRowEnd(int row, int column);
  void writeBlanks(int row, int first, int last);
  void blankLastCell(int row, int column);
  void wrote(int row, int column);
  void reach(int row, int column);
  void put(int row, int column, console::Cell cell);
  void placeCursor(const CursorTarget& target);
  std::string shapeSequence(int shape) const;
  void setAttribute(console::Byte attribute);
  std::string attributeSequence(console::Byte attribute) const;
  std::optional<size_t> rewriteCost(int row, int from, int to) const;
  bool send();

  const console::Cell& shown(int row, int column) const;
  console::Cell& shown(int row, int column);
  int visibleColumns() const;

  const console::Screen& screen_;
  int fd_;
  TermCaps caps_;
  CursorMoves moves_;                    // with caps_
  std::array<std::string, 256> glyphs_;  // how each code page 866 byte shows
  int terminalColumns_;
  int terminalRows_;
  std::vector<console::Cell> shown_;  // what the terminal's rows show, model-wide
  std::vector<bool> rowKnown_;        // per terminal row: shown_ holds what it shows
  std::vector<console::Cell> blankRow_;
  int offset_ = 0;                 // the terminal's row r shows the model's row r + offset_
  std::uint64_t historyRows_ = 0;  // rows this renderer put into the terminal's history
  int cursorRow_ = 1;              // the terminal's cursor row, also while cursor_ is unknown
  bool started_ = false;           // the first frame, which clears, has been built
  bool held_ = false;              // frames wait for a resize's report
  std::uint64_t scrollsTaken_;     // the model's rowsScrolledOff() at the last frame
  TerminalCursor cursor_;
  std::optional<console::Byte> attribute_;
  std::optional<bool> cursorVisible_;
  std::optional<int> cursorShape_;
  std::optional<int> terminalStyle_;  // as the terminal reported it
  std::string frame_;
  int bells_ = 0;  // rings not yet sent
  Waiter& waiter_;
};

}  // namespace platform
