#pragma once
// A real terminal emulator for tests: kitty, xterm, st, rxvt-unicode or mlterm,
// 80 x 25, on an X server of its own (Xvfb), running `sh` with the prompt
// "$ " in the test's own folder, typed into with xdotool. kitty's screen is
// read back as text through its remote control; the others have no such
// road, so their tests read what the shell writes into files. All keep every
// byte the programs in them write, for the tests to look for escape
// sequences: xterm and st in logs of their own, rxvt-unicode and mlterm,
// which have none, through `script` between them and the shell. The X
// server, the terminal, every session started in it and the folder all go
// with the object, on every path out of the test.

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace support {

enum class TerminalKind { kitty, xterm, st, urxvt, mlterm };

// Whether a test in a real terminal runs here. It is skipped in a sanitized
// build, and when a program it needs is missing (the reason then names each
// as support::missingCommands does); with CI=true a missing program fails it
// instead.
struct XTestVerdict {
  bool fail = false;
  std::string reason;  // empty when the test runs
};
XTestVerdict xTestVerdict(const std::string& missing);

class XTerminal {
 public:
  // What this machine lacks to run the terminal (empty when nothing).
  static std::string missing(TerminalKind kind);

  // Starts the X server and the terminal and waits for the shell's prompt;
  // a failure to start is a test failure, and ready() is false then.
  explicit XTerminal(TerminalKind kind);
  ~XTerminal();
  XTerminal(const XTerminal&) = delete;
  XTerminal& operator=(const XTerminal&) = delete;

  bool ready() const { return !window_.empty(); }
  // The folder the shell starts in, for the test's own files.
  const std::string& dir() const { return dir_; }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  // The process id of the terminal emulator.
  pid_t terminalPid() const { return terminal_; }

  // Types the text as characters, in the current keyboard layout. A "\n"
  // would be the Linefeed key (Ctrl-J): lines end with typeLine().
  void type(const std::string& text) const;
  // Types the text, then presses Return.
  void typeLine(const std::string& text) const;
  // Presses and releases each key in turn, by its X keysym name ("Return",
  // "Pause", "shift+a").
  void key(const std::vector<std::string>& keys) const;
  // Presses the modifier, presses and releases the key, releases the
  // modifier: three separate events, so the modifier is surely held.
  void keyWith(const std::string& modifier, const std::string& key) const;
  // Sets the keyboard layout of this X server ("us", "ru").
  void setLayout(const std::string& layout) const;

  // kitty only: the screen's rows as UTF-8 text, trailing blanks dropped.
  std::vector<std::string> rows() const;
  // Polls the rows until `ready` holds or `limit` passes (then the test
  // fails); gives the last rows seen.
  std::vector<std::string> waitFor(
      const std::function<bool(const std::vector<std::string>&)>& ready,
      std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) const;
  std::vector<std::string> waitForRow(int row, const std::string& text) const;
  static std::string dump(const std::vector<std::string>& rows);

  // The terminal's scrollback followed by its screen, as UTF-8 rows without
  // trailing blanks: kitty's text, xterm's own print of both into a file.
  std::vector<std::string> history() const;
  // Gives the window room for `rows` rows of text, 80 columns wide.
  void resizeRows(int rows) const;

  // Every byte the programs in the terminal have written to it so far.
  std::string received() const;

  // Polls until the file in the folder is not empty or `limit` passes (then
  // the test fails); gives its text.
  std::string waitForFile(const std::string& name,
                          std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) const;

 private:
  bool startServer();
  bool startTerminal();
  bool startKitty();
  bool startEmulator(const std::vector<std::string>& args);
  bool startXterm();
  bool startSt();
  bool startUrxvt();
  bool startMlterm();
  void findWindow(const std::string& windowClass);
  bool shellAnswers() const;
  std::string pollFile(const std::string& name, std::chrono::milliseconds limit) const;
  std::string xdotool(std::vector<std::string> args) const;
  std::vector<std::string> displayEnvironment() const;

  TerminalKind kind_;
  std::string dir_;
  std::string display_;  // ":N"
  pid_t server_ = -1;
  pid_t terminal_ = -1;
  std::string window_;  // the terminal's X window id
  int cellHeight_ = 0;  // kitty: pixels per row, and the rest of the window's height
  int extraHeight_ = 0;
};

// How many times `part` occurs in `text`, without overlaps.
size_t occurrences(const std::string& text, const std::string& part);

}  // namespace support
