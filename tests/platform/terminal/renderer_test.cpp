#include "platform/terminal/renderer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "console/console.h"
#include "support/fake_devices.h"
#include "support/tools.h"
#include "support/vt_model.h"

namespace {

using console::Cell;
using console::CursorShape;
using console::Screen;
using platform::Codeset;
using platform::Renderer;
using platform::TermCaps;
using support::VtModel;
using Rows = VtModel::Rows;

// A renderer writing into a temporary file, and a terminal model fed with
// every frame it sends.
class Harness {
 public:
  Harness(int columns, int rows, const Codeset& codeset = Codeset::utf8(),
          const TermCaps& caps = TermCaps::xterm())
      : screen(columns, rows),
        codeset_(codeset),
        caps_(caps),
        file_(std::tmpfile()),
        renderer(screen, fileno(file_), codeset_, caps, waiter_),
        vt_(columns, rows, codeset.isUtf8(), caps.wrapsAtLastColumn) {}
  ~Harness() { std::fclose(file_); }

  // Presents a frame and returns its bytes.
  std::string present() {
    renderer.present();
    return takeBytes();
  }
  std::string finish(int row, int column) {
    renderer.finish(row, column);
    return takeBytes();
  }
  // How the terminal moves its rows on a resize, and whether it reports
  // where its cursor went (as a cursor position report tells the renderer).
  void moveRows(VtModel::Rows way, bool reports) {
    way_ = way;
    reports_ = reports;
  }
  // The terminal resized, moving its rows as moveRows() says and the cells
  // it gains showing anything; repaints into it.
  std::string resize(int columns, int rows) {
    vt_.resize(columns, rows, way_);
    renderer.setTerminalSize(columns, rows,
                             reports_ ? std::optional<int>(vt_.cursorRow()) : std::nullopt);
    renderer.repaintAll();
    return takeBytes();
  }
  const VtModel& vt() const { return vt_; }
  // Every byte sent so far.
  const std::string& sent() const { return sent_; }

  // Whether the terminal model shows the screen model, its row r the model's
  // row r + offset: the cells they share equal, those beyond the model blank,
  // the cursor where the model has it. Rows above the model are not looked at.
  // `lastCellToo` false leaves the last cell of the last row out.
  testing::AssertionResult showsModel(int offset = 0, bool lastCellToo = true) const {
    if (!vt_.errors().empty())
      return testing::AssertionFailure() << "bad sequence: " << vt_.errors()[0];
    for (int row = 1; row <= vt_.rows(); ++row) {
      if (row + offset < 1) continue;
      for (int column = 1; column <= vt_.columns(); ++column) {
        if (!lastCellToo && row == vt_.rows() && column == vt_.columns()) continue;
        if (vt_.cell(row, column) != expected(row + offset, column)) {
          return testing::AssertionFailure()
                 << "cell " << row << "," << column << " shows '" << vt_.cell(row, column).glyph
                 << "' attribute " << int{vt_.cell(row, column).attribute} << ", model '"
                 << expected(row + offset, column).glyph << "'\n"
                 << dump();
        }
      }
    }
    return showsCursor(offset);
  }

  Screen screen;

 private:
  support::VtCell expected(int row, int column) const {
    if (row > screen.rows() || column > screen.width()) return {};
    const Cell& cell = screen.cell(row, column);
    return {std::string(codeset_.show(cell.character)), cell.attribute};
  }

  testing::AssertionResult showsCursor(int offset) const {
    const console::ScreenCursor& cursor = screen.cursor();
    if (vt_.cursorVisible() != cursor.visible) {
      return testing::AssertionFailure() << "cursor visible " << vt_.cursorVisible();
    }
    if (!cursor.visible) return testing::AssertionSuccess();
    const int shape = cursor.shape == CursorShape::block ? 2 : 4;
    if (vt_.cursorRow() != std::clamp(cursor.at.row - offset, 1, vt_.rows()) ||
        vt_.cursorColumn() != std::min(cursor.at.column, vt_.columns()) ||
        vt_.cursorShape() != shape) {
      return testing::AssertionFailure() << "cursor at " << vt_.cursorRow() << ","
                                         << vt_.cursorColumn() << " shape " << vt_.cursorShape();
    }
    return testing::AssertionSuccess();
  }

  std::string dump() const {
    std::string out;
    for (int row = 1; row <= vt_.rows(); ++row) {
      out += "|";
      for (int column = 1; column <= vt_.columns(); ++column) out += vt_.cell(row, column).glyph;
      out += "|\n";
    }
    return out;
  }

  std::string takeBytes() {
    std::string bytes;
    char buffer[4096];
    ssize_t n;
    while ((n = ::pread(fileno(file_), buffer, sizeof buffer, offset_)) > 0) {
      bytes.append(buffer, static_cast<size_t>(n));
      offset_ += n;
    }
    vt_.feed(bytes);
    sent_ += bytes;
    return bytes;
  }

  Codeset codeset_;
  TermCaps caps_;
  platform::Waiter waiter_;
  std::string sent_;
  std::FILE* file_;
  off_t offset_ = 0;

 public:
  Renderer renderer;

 private:
  VtModel vt_;
  VtModel::Rows way_ = VtModel::Rows::likeTmux;
  bool reports_ = false;
};

void write(Screen& screen, int row, int column, std::string_view bytes,
           console::Byte attribute = 7) {
  screen.writeRun(row, column, bytes, attribute);
}

void showCursor(Screen& screen, int row, int column, CursorShape shape = CursorShape::underline) {
  screen.cursor() = console::ScreenCursor{{row, column}, true, shape};
}

size_t count(std::string_view bytes, std::string_view what) {
  size_t n = 0;
  for (size_t at = bytes.find(what); at != std::string_view::npos; at = bytes.find(what, at + 1))
    ++n;
  return n;
}

struct FrameCase {
  const char* name;
  std::function<void(Screen&)> before;
  std::function<void(Screen&)> change;
  size_t maxBytes;  // of the frame that sends the change
};

void PrintTo(const FrameCase& c, std::ostream* out) {
  *out << c.name;
}

// A guess line being typed: "? 12" on row 3 with the cursor after it.
void typingLine(Screen& screen) {
  write(screen, 1, 1, "Banner text");
  write(screen, 3, 1, "? 12");
  showCursor(screen, 3, 5);
}

const FrameCase kFrameCases[] = {
    {"nothing changed", typingLine, [](Screen&) {}, 0},
    {"typed character at the end of the line", typingLine,
     [](Screen& s) {
       write(s, 3, 5, "3");
       showCursor(s, 3, 6);
     },
     2},
    {"backspace at the end of the line", typingLine,
     [](Screen& s) {
       write(s, 3, 4, " ");
       showCursor(s, 3, 4);
     },
     3},
    {"one cell far from the cursor", typingLine, [](Screen& s) { write(s, 6, 9, "X"); }, 14},
    {"two changes with a short unchanged gap", typingLine,
     [](Screen& s) { write(s, 1, 1, "b_nner_text"); }, 16},
    {"cursor moves left along the line", typingLine, [](Screen& s) { showCursor(s, 3, 3); }, 2},
    {"cursor moves to another row", typingLine, [](Screen& s) { showCursor(s, 5, 1); }, 6},
    {"insert mode changes only the shape", typingLine,
     [](Screen& s) { showCursor(s, 3, 5, CursorShape::block); }, 6},
    {"long line erased", [](Screen& s) { write(s, 2, 1, "0123456789abcdefghij"); },
     [](Screen& s) { write(s, 2, 1, std::string(20, ' ')); }, 10},
    {"window scrolled up one row",
     [](Screen& s) {
       for (int row = 1; row <= 6; ++row) write(s, row, 1, "row " + std::to_string(row));
     },
     [](Screen& s) { s.scrollUp(1, 6, 7); }, 8},
    {"code page 866 letters and control pictures", typingLine,
     [](Screen& s) { write(s, 4, 2, "\x81\xEB\xAA\xA8\x01\x7F\x0D\xDB\xFF"); }, 40},
    {"coloured run between default cells", typingLine,
     [](Screen& s) {
       write(s, 5, 3, "abc", 0x1E);
       write(s, 5, 6, "d");
     },
     40},
    {"last column, then the start of the next row", [](Screen& s) { showCursor(s, 1, 20); },
     [](Screen& s) {
       write(s, 1, 20, "x");
       write(s, 2, 1, "y");
       showCursor(s, 2, 2);
     },
     12},
    {"bottom right corner", typingLine,
     [](Screen& s) {
       write(s, 8, 20, "z");
       showCursor(s, 8, 20);
     },
     16},
};

class FrameTest : public testing::TestWithParam<FrameCase> {};

TEST_P(FrameTest, ReplayShowsTheModelAndTheChangeIsSmall) {
  const FrameCase& c = GetParam();
  Harness h(20, 8);
  c.before(h.screen);
  const std::string first = h.present();
  ASSERT_TRUE(h.showsModel()) << "first frame";
  EXPECT_EQ(first.rfind("\x1b[m\x1b[H\x1b[2J", 0), 0u) << "the first frame starts by clearing";

  c.change(h.screen);
  const std::string frame = h.present();
  EXPECT_TRUE(h.showsModel());
  EXPECT_LE(frame.size(), c.maxBytes) << testing::PrintToString(frame);
  EXPECT_EQ(h.vt().scrolls(), static_cast<int>(h.screen.rowsScrolledOff()));
}

INSTANTIATE_TEST_SUITE_P(Renderer, FrameTest, testing::ValuesIn(kFrameCases),
                         [](const auto& param) {
                           std::string name;
                           for (const char* p = param.param.name; *p; ++p) {
                             if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                           }
                           return name;
                         });

// A console printing numbered lines onto the harness's screen, its frames
// going through the harness's renderer as the game's do: the console
// presents on its own when a window's worth of rows has left the top.
class Scene {
  support::FakeOutput output_;  // made before the console that writes to it

 public:
  Scene(int columns, int rows, int width, const TermCaps& caps = TermCaps::xterm())
      : h(columns, rows, Codeset::utf8(), caps), console(devices()), width_(width) {
    console.clearScreen();
  }

  // Prints the next `count` lines, each "line N" padded with dots to the
  // scene's width; every third line in yellow on blue.
  void print(int count) {
    for (int i = 0; i < count; ++i) {
      ++printed;
      console.state().textAttribute = attributeOf(printed);
      console.putChars(lineText(printed, width_));
      console.state().textAttribute = console::kDefaultAttribute;
      console.putChars("\r");
    }
  }
  static std::string lineText(int n, int width) {
    std::string text = "line " + std::to_string(n);
    if (static_cast<int>(text.size()) < width) text.resize(static_cast<size_t>(width), '.');
    return text;
  }
  static console::Byte attributeOf(int n) { return n % 3 == 0 ? 0x1E : console::kDefaultAttribute; }

  Harness h;
  console::Console console;
  int printed = 0;

 private:
  console::Devices devices() {
    console::Devices d;
    d.screen = &h.screen;
    d.output = &output_;
    d.display = &h.renderer;
    d.outputIsStream = false;
    d.inputIsStream = false;
    return d;
  }
  int width_;
};

struct ScrollCase {
  const char* name;
  int columns;
  int rows;
  int width;  // of the printed lines
  std::function<void(Scene&)> play;
  std::vector<int> scrollback;  // the lines the terminal's scrollback ends with
  int offset = 0;               // the terminal's row r then shows the model's row r + offset
  VtModel::Rows way = VtModel::Rows::likeTmux;  // how the terminal moves its rows
  bool reports = false;                         // it reports its cursor's position after a resize
};

void PrintTo(const ScrollCase& c, std::ostream* out) {
  *out << c.name;
}

std::vector<int> lines(int first, int last) {
  std::vector<int> out;
  for (int n = first; n <= last; ++n) out.push_back(n);
  return out;
}

// Lines 1 to 10, then 5 more on a terminal of 6 rows, then 10 on 8 rows
// again.
void playResizes(Scene& s) {
  s.print(10);
  s.h.present();
  s.h.resize(20, 6);
  s.print(5);
  s.h.present();
  s.h.resize(20, 8);
  s.print(10);
  s.h.present();
}

// 40 lines and the cursor below them at row 24, then each height in turn,
// a frame after each.
void playHeights(Scene& s, const std::vector<int>& heights) {
  s.print(40);
  s.h.present();
  for (int rows : heights) {
    s.h.resize(80, rows);
    s.h.present();
  }
}

// Windows of 7 rows on 20 x 8: after n lines, lines 1 to n - 6 have left.
const ScrollCase kScrollCases[] = {
    {"many scrolls in one frame", 20, 8, 0,
     [](Scene& s) {
       s.print(40);
       s.h.present();
     },
     lines(1, 34)},
    {"with the function-key line shown", 20, 8, 0,
     [](Scene& s) {
       s.console.functionKeyLine().toggle(s.h.screen, s.console.state());
       s.h.present();
       s.print(40);
       s.h.present();
     },
     lines(1, 34)},
    {"full coloured rows", 20, 8, 20,
     [](Scene& s) {
       s.print(20);
       s.h.present();
     },
     lines(1, 14)},
    // Shorter, the terminal pushes line 5 into its history; taller, tmux and
    // xterm bring two rows back, kitty adds blank rows. Without a report
    // the renderer takes the terminal to move its rows as tmux does; with
    // one it follows the terminal's cursor, whichever way it moved them.
    {"a resize in the middle of the scrolls", 20, 8, 0, playResizes, lines(1, 19)},
    {"a resize in the middle of the scrolls, reported", 20, 8, 0, playResizes, lines(1, 19), 0,
     Rows::likeTmux, true},
    {"a resize in the middle of the scrolls, blank rows added", 20, 8, 0, playResizes, lines(1, 19),
     0, Rows::blankRowsAdded, true},
    {"a resize in the middle of the scrolls, the bottom kept", 20, 8, 0, playResizes, lines(1, 19),
     0, Rows::bottomKept, true},
    // The game's screen: 40 lines, then the height changed and back.
    {"shorter and back", 80, 25, 0,
     [](Scene& s) {
       playHeights(s, {22, 25});
     },
     lines(1, 17)},
    {"shorter and back, blank rows added", 80, 25, 0,
     [](Scene& s) {
       playHeights(s, {22, 25});
     },
     lines(1, 19), 2, Rows::blankRowsAdded, true},
    // rxvt-unicode and screen push the rows above the cursor and keep the
    // blank one below it, where tmux drops that one first.
    {"shorter and back, the bottom kept", 80, 25, 0,
     [](Scene& s) {
       playHeights(s, {22, 25});
     },
     lines(1, 17), 0, Rows::bottomKept, true},
    {"taller and back", 80, 25, 0,
     [](Scene& s) {
       playHeights(s, {30, 25});
     },
     lines(1, 17)},
    // The hidden cursor was left on row 30, below the blank rows, so the
    // shorter terminal pushes 5 rows into its history.
    {"taller and back, blank rows added", 80, 25, 0,
     [](Scene& s) {
       playHeights(s, {30, 25});
     },
     lines(1, 22), 5, Rows::blankRowsAdded, true},
    {"taller, shorter and back, the bottom kept", 80, 25, 0,
     [](Scene& s) {
       playHeights(s, {30, 25, 18, 25});
     },
     lines(1, 17), 0, Rows::bottomKept, true},
    {"a row at a time down to 2 and back", 80, 25, 0,
     [](Scene& s) {
       std::vector<int> heights;
       for (int rows = 24; rows >= 2; --rows) heights.push_back(rows);
       for (int rows = 3; rows <= 25; ++rows) heights.push_back(rows);
       playHeights(s, heights);
     },
     lines(1, 17)},
    {"a row at a time down to 2 and back, the bottom kept", 80, 25, 0,
     [](Scene& s) {
       std::vector<int> heights;
       for (int rows = 24; rows >= 2; --rows) heights.push_back(rows);
       for (int rows = 3; rows <= 25; ++rows) heights.push_back(rows);
       playHeights(s, heights);
     },
     lines(1, 17), 0, Rows::bottomKept, true},
    {"a stop and continue between the scrolls", 20, 8, 0,
     [](Scene& s) {
       s.print(10);
       s.h.present();
       s.h.renderer.repaintAll();
       s.print(10);
       s.h.present();
     },
     lines(1, 14)},
    {"a terminal of 25 rows for a screen of 50", 80, 50, 0,
     [](Scene& s) {
       s.h.resize(80, 25);
       s.print(100);
       s.h.present();
     },
     lines(1, 76), 24},
};

class ScrollTest : public testing::TestWithParam<ScrollCase> {};

TEST_P(ScrollTest, EveryRowThatLeavesTheTopReachesTheScrollbackOnce) {
  const ScrollCase& c = GetParam();
  Scene scene(c.columns, c.rows, c.width, TermCaps::xterm());
  scene.h.moveRows(c.way, c.reports);
  c.play(scene);
  const VtModel& vt = scene.h.vt();
  std::vector<std::string> got;
  for (const auto& row : vt.scrollback()) got.push_back(VtModel::text(row));
  std::vector<std::string> want;
  for (int n : c.scrollback) want.push_back(Scene::lineText(n, c.width));
  ASSERT_EQ(got, want);
  for (size_t i = 0; i < want.size(); ++i) {
    const int n = c.scrollback[i];
    for (int column = 1; column <= c.columns; ++column) {
      const bool written = column <= static_cast<int>(want[i].size());
      const console::Byte attribute = written ? Scene::attributeOf(n) : console::kDefaultAttribute;
      ASSERT_EQ(vt.scrollback()[i][static_cast<size_t>(column - 1)].attribute, attribute)
          << "line " << n << " column " << column;
    }
  }
  EXPECT_TRUE(scene.h.showsModel(c.offset));
  EXPECT_EQ(count(scene.h.sent(), "\x1b[2J"), 1u) << "only the first frame clears";
}

INSTANTIATE_TEST_SUITE_P(Renderer, ScrollTest, testing::ValuesIn(kScrollCases),
                         [](const auto& param) {
                           std::string name;
                           for (const char* p = param.param.name; *p; ++p) {
                             if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                           }
                           return name;
                         });

TEST(Renderer, CursorVisibilityIsSentOnlyWhenItChanges) {
  struct Step {
    bool visible;
    size_t hides;
    size_t shows;
  };
  // The first frame hides the cursor the terminal starts with.
  const Step steps[] = {{false, 1, 0}, {false, 0, 0}, {true, 0, 1},
                        {true, 0, 0},  {false, 1, 0}, {true, 0, 1}};
  Harness h(20, 8);
  int column = 1;
  for (const Step& step : steps) {
    write(h.screen, 2, column, "x");
    h.screen.cursor() = console::ScreenCursor{{2, ++column}, step.visible, CursorShape::underline};
    const std::string frame = h.present();
    EXPECT_EQ(count(frame, "\x1b[?25l"), step.hides) << "before column " << column;
    EXPECT_EQ(count(frame, "\x1b[?25h"), step.shows) << "before column " << column;
    EXPECT_TRUE(h.showsModel());
  }
}

TEST(Renderer, AttributeIsSentOnlyWhereItChanges) {
  Harness h(20, 8);
  write(h.screen, 2, 1, "aaaa", 0x1E);
  write(h.screen, 2, 5, "bbbb", 0x1E);
  write(h.screen, 3, 1, "cc", 0x70);
  write(h.screen, 3, 3, "dd");
  const std::string frame = h.present();
  EXPECT_TRUE(h.showsModel());
  // sgr0, then the colours: yellow on blue once for both runs, black on grey.
  EXPECT_EQ(count(frame, "\x1b[m\x1b[93m\x1b[44m"), 1u);
  EXPECT_EQ(count(frame, "\x1b[m\x1b[30m\x1b[47m"), 1u);
  // Those two, before clearing, and back to default for "dd".
  EXPECT_EQ(count(frame, "\x1b[m"), 4u);
}

// The sequences of terminals other than xterm, as their entries give them.
TEST(Renderer, SendsOnlyWhatTheTerminalsEntryHas) {
  struct Case {
    const char* term;
    std::vector<std::string> expected;  // in this order in the bytes
    std::vector<std::string> absent;
  };
  const Case cases[] = {
      // vt52: cup of characters, and no CSI at all: no colours, no cursor
      // visibility or shape.
      {"vt52",
       {"\x1bH\x1bJ", "\x1bY##", "ab",
        "\x1b"
        "D",
        "\r\x1b"
        "B"},
       {"\x1b["}},
      // The Linux console: the half block for insert mode after cnorm, the
      // underline after it; at the end cnorm alone, for its own size.
      {"linux", {"\x1b[?25h\x1b[?0c\x1b[?4c", "\x1b[?2c", "\x1b[?25h\x1b[?0c\x1b[m\x0f"}, {" q"}},
      // kitty: DECSCUSR though its entry has no Ss, reset to 0 at the end.
      {"xterm-kitty", {"\x1b[2 q", "\x1b[4 q", "\x1b[0 q"}, {"\x1b[?0c"}},
  };
  std::string missing;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    const std::string lacking = support::missingTerminfoEntry(c.term);
    missing += lacking;
    if (!lacking.empty()) continue;
    const TermCaps caps = TermCaps::load(c.term);
    ASSERT_TRUE(caps.fromTerminfo) << "no terminfo entry";
    Harness h(10, 6, Codeset::utf8(), caps);
    write(h.screen, 4, 4, "ab", 0x1E);
    showCursor(h.screen, 4, 6, CursorShape::block);
    std::string bytes = h.present();
    showCursor(h.screen, 4, 5, CursorShape::underline);
    bytes += h.present();
    bytes += h.finish(5, 1);
    bytes += h.renderer.exitSequence();
    size_t at = 0;
    for (const std::string& part : c.expected) {
      at = bytes.find(part, at);
      ASSERT_NE(at, std::string::npos)
          << testing::PrintToString(part) << " in order in " << testing::PrintToString(bytes);
    }
    for (const std::string& part : c.absent) {
      EXPECT_EQ(bytes.find(part), std::string::npos) << testing::PrintToString(bytes);
    }
  }
  BC_NEED(missing);
}

// Entries with neither el nor ind: a scroll of the model writes every row
// again, a shorter row blanks what is left of the longer one, and a wider
// terminal's unknown cells are blanked to the row's end. Where the terminal
// wraps at once after the last column, the last cell of the last row is
// blanked without writing it (which would scroll the screen): with ech, dch1
// or insert mode, or, lacking all three, not at all.
TEST(Renderer, BlanksRowsToTheirEndWithoutEraseOrScroll) {
  struct Case {
    const char* name;
    bool wrapsAtOnce;
    std::string eraseChars, deleteChar, insertOn, insertOff;
    bool lastCellBlanked;
  };
  const Case cases[] = {
      {"blanks, a pending wrap at the end", false, "", "", "", "", true},
      {"ech", true, "\x1b[%p1%dX", "", "", "", true},
      {"dch1", true, "", "\x1b[P", "", "", true},
      {"insert mode", true, "", "", "\x1b[4h", "\x1b[4l", true},
      {"none of them", true, "", "", "", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TermCaps caps = TermCaps::xterm();
    caps.clearToEol.clear();
    caps.scrollForward.clear();
    caps.wrapsAtLastColumn = c.wrapsAtOnce;
    caps.eraseChars = c.eraseChars;
    caps.deleteChar = c.deleteChar;
    caps.insertOn = c.insertOn;
    caps.insertOff = c.insertOff;
    Harness h(8, 4, Codeset::utf8(), caps);
    for (int row = 1; row <= 3; ++row) write(h.screen, row, 1, "abcdefgh");
    write(h.screen, 4, 1, "abcdefg");
    h.present();
    ASSERT_TRUE(h.showsModel());
    h.screen.scrollUp(1, 3, 7);
    write(h.screen, 3, 1, "xy");
    write(h.screen, 1, 1, "ab      ");
    h.present();
    EXPECT_TRUE(h.showsModel()) << "after a scroll";

    h.resize(10, 4);
    EXPECT_TRUE(h.showsModel(0, false)) << "the wider terminal repainted";
    EXPECT_EQ(h.vt().cell(4, 10).glyph, c.lastCellBlanked ? " " : "?");
    EXPECT_EQ(h.vt().scrolls(), 0);
  }
}

// Every row written and the cursor on row 7 of 8: a shorter terminal drops
// row 8 below the cursor and pushes the top rows into its history, and row 8
// is brought back by a scroll where there is room for it; on one row only
// the cursor's row shows. A taller terminal with nothing in its history adds
// blank rows.
TEST(Renderer, RepaintsIntoAResizedTerminalBelowTheRowsItKept) {
  struct Case {
    int columns;
    int rows;
    int offset;
    int scrolls;
  };
  for (const Case c : {Case{6, 3, 5, 1}, Case{14, 11, 0, 0}, Case{1, 1, 6, 0}, Case{10, 8, 0, 0}}) {
    Harness h(10, 8);
    for (int row = 1; row <= 8; ++row) write(h.screen, row, 1, "0123456789");
    showCursor(h.screen, 7, 9);
    h.present();
    ASSERT_TRUE(h.showsModel());

    const std::string frame = h.resize(c.columns, c.rows);
    EXPECT_EQ(frame.find("\x1b[2J"), std::string::npos) << "a repaint rewrites rows, no clear";
    EXPECT_TRUE(h.showsModel(c.offset)) << c.columns << "x" << c.rows;
    EXPECT_EQ(h.vt().scrolls(), c.scrolls) << c.columns << "x" << c.rows;
    // The game goes on in the new size.
    write(h.screen, 7, 1, "ab");
    h.present();
    EXPECT_TRUE(h.showsModel(c.offset)) << c.columns << "x" << c.rows;
  }
}

TEST(Renderer, FinishLeavesTheCursorBelowTheLastLinesInTheTerminalsShape) {
  struct Case {
    int row;
    int column;
    int cursorRow;
    int cursorColumn;
    int scrolls;
  };
  const Case cases[] = {
      {4, 1, 4, 1, 0},   // after a line end
      {4, 7, 4, 7, 0},   // in the middle of a row
      {4, 21, 5, 1, 0},  // a full row: the next row
      {8, 21, 8, 1, 1},  // a full last row: the terminal scrolls
  };
  for (const Case& c : cases) {
    Harness h(20, 8);
    write(h.screen, 3, 1, "Result", 0x1E);
    showCursor(h.screen, 3, 7, CursorShape::block);
    h.present();
    h.finish(c.row, c.column);
    EXPECT_TRUE(h.vt().errors().empty()) << h.vt().errors()[0];
    EXPECT_EQ(h.vt().cursorRow(), c.cursorRow);
    EXPECT_EQ(h.vt().cursorColumn(), c.cursorColumn);
    EXPECT_EQ(h.vt().scrolls(), c.scrolls);
    EXPECT_TRUE(h.vt().cursorVisible());
    EXPECT_EQ(h.vt().cursorShape(), 0);
    EXPECT_EQ(h.vt().attribute(), console::kDefaultAttribute);
  }
}

// The shape put back at the end, by the last frame and by every other way
// out: the style the terminal reported, else the entry's Se, else DECSCUSR 0.
TEST(Renderer, PutsBackTheCursorStyleTheTerminalReported) {
  struct Case {
    const char* name;
    std::string reset;  // as the entry's Se gives it
    std::optional<int> reported;
    int expected;
  };
  const Case cases[] = {
      {"nothing known", "", std::nullopt, 0},
      {"the entry's Se", "\x1b[2 q", std::nullopt, 2},
      {"reported, no Se", "", 1, 1},
      {"reported, over the entry's Se", "\x1b[2 q", 3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TermCaps caps = TermCaps::xterm();
    caps.cursorShapeReset = c.reset;
    Harness h(20, 8, Codeset::utf8(), caps);
    showCursor(h.screen, 3, 7, CursorShape::block);
    h.present();
    if (c.reported) h.renderer.useTerminalStyle(*c.reported);
    h.finish(4, 1);
    EXPECT_EQ(h.vt().cursorShape(), c.expected);
    const std::string shape = "\x1b[" + std::to_string(c.expected) + " q";
    EXPECT_NE(h.renderer.exitSequence().find(shape), std::string::npos)
        << testing::PrintToString(h.renderer.exitSequence());
  }
}

// Random edits of a small screen, a frame after each: the terminal model must
// show the screen after every frame.
void replayRandomEdits(const Codeset& codeset, unsigned seed,
                       const TermCaps& caps = TermCaps::xterm()) {
  std::mt19937 random(seed);
  auto pick = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  Harness h(7, 4, codeset, caps);
  for (int step = 0; step < 400; ++step) {
    const int edits = pick(0, 6);
    for (int e = 0; e < edits; ++e) {
      switch (pick(0, 4)) {
        case 0:
          h.screen.scrollUp(1, 3, 7);
          break;
        case 1:
          h.screen.blank(pick(1, 4), 1, 4, 7, pick(0, 3) == 0 ? 0x17 : 7);
          break;
        default: {
          const auto character =
              static_cast<console::Byte>(pick(0, 3) == 0 ? pick(0, 255) : pick(32, 126));
          h.screen.setCell(
              pick(1, 4), pick(1, 7),
              Cell{character, pick(0, 5) == 0 ? console::Byte{0x4F} : console::Byte{7}});
        }
      }
    }
    h.screen.cursor() =
        console::ScreenCursor{{pick(1, 4), pick(1, 7)},
                              pick(0, 1) == 1,
                              pick(0, 1) == 1 ? CursorShape::block : CursorShape::underline};
    h.present();
    ASSERT_TRUE(h.showsModel()) << "step " << step;
  }
}

TEST(Renderer, RandomEditsReplayExactlyInUtf8) {
  replayRandomEdits(Codeset::utf8(), 1);
}

TEST(Renderer, RandomEditsReplayExactlyInKoi8r) {
  replayRandomEdits(Codeset::fromName("KOI8-R"), 2);
}

TEST(Renderer, RandomEditsReplayExactlyWithoutEraseToTheRowsEndOrScroll) {
  TermCaps caps = TermCaps::xterm();
  caps.clearToEol.clear();
  caps.scrollForward.clear();
  caps.eraseChars = "\x1b[%p1%dX";
  replayRandomEdits(Codeset::utf8(), 3, caps);
}

}  // namespace

namespace {

// The console's bell on the terminal rings at the end of the next frame,
// once for each ring, in a frame of its own when nothing else changed.
TEST(Renderer, TheBellRingsAtTheEndOfTheNextFrame) {
  Harness h(20, 8);
  h.present();
  write(h.screen, 2, 1, "x");
  h.renderer.ring();
  h.renderer.ring();
  const std::string frame = h.present();
  EXPECT_EQ(frame.find('\a'), frame.size() - 2) << "after what rang it";
  EXPECT_EQ(count(frame, "\a"), 2u);
  EXPECT_TRUE(h.showsModel());
  EXPECT_EQ(h.vt().bells(), 2);
  h.renderer.ring();
  EXPECT_EQ(h.present(), "\a");
  EXPECT_EQ(h.present(), "") << "rung once";
}

}  // namespace
