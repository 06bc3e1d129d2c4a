#pragma once
// foot, the Wayland terminal, for tests: 80x25, a floating window under a
// headless sway of its own, running `sh` with the prompt "$ " in the test's own folder,
// typed into with wtype. sway refuses to run as root, so a test run as root
// runs sway, foot and everything in them as the user nobody; otherwise as
// the user who runs the test. Either way they get a runtime folder of their
// own (mode 700) inside the test's folder, which that user owns, and the
// game is run from a copy there. foot shows no text to a test: every byte
// the programs in it write is kept through `script` between it and the
// shell. sway, foot, every session started in them and the folder all go
// with the object.

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace support {

class FootTerminal {
 public:
  // What this machine lacks to run foot under sway (empty when nothing).
  static std::string missing();

  // Starts sway and foot and waits for the shell's prompt; a failure to
  // start is a test failure, and ready() is false then.
  FootTerminal();
  ~FootTerminal();
  FootTerminal(const FootTerminal&) = delete;
  FootTerminal& operator=(const FootTerminal&) = delete;

  bool ready() const { return ready_; }
  // The folder the shell starts in, for the test's own files.
  const std::string& dir() const { return dir_; }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  // The game, copied where the user of the terminal can run it.
  std::string game() const { return path("bulls-and-cows"); }
  // Writes a file the shell in the terminal can read.
  void write(const std::string& name, const std::string& text) const;

  // Types the text as characters; typeLine() presses Return after it.
  void type(const std::string& text) const;
  void typeLine(const std::string& text) const;
  // Presses and releases the key, by its XKB name ("Pause"), with the
  // modifier ("ctrl") held when one is given.
  void key(const std::string& name, const std::string& modifier = {}) const;

  // Sets the window to that many columns and rows of foot's cells, as a
  // player dragging its edge would; sway tells foot the new size.
  void resize(int columns, int rows);
  // foot's history followed by its screen, every row of it, read from foot
  // itself (its pipe-scrollback and pipe-visible bindings), trailing blanks
  // cut.
  std::vector<std::string> history() const;

  // Every byte the programs in the terminal have written to it so far.
  std::string received() const;
  // Polls until the file in the folder is not empty or `limit` passes (then
  // the test fails); gives its text.
  std::string waitForFile(const std::string& name,
                          std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) const;

 private:
  bool prepareFolder();
  bool startSway();
  bool startFoot();
  bool shellAnswers() const;
  bool learnCellSize();
  std::vector<std::string> piped(const std::string& key, const std::string& file) const;
  std::vector<std::string> asUser(std::vector<std::string> command) const;
  void wtype(std::vector<std::string> args) const;
  std::string pollFile(const std::string& name, std::chrono::milliseconds limit) const;

  std::string dir_;
  std::string runtime_;  // XDG_RUNTIME_DIR
  std::string display_;  // WAYLAND_DISPLAY
  std::string swaySocket_;
  uid_t uid_ = 0;  // of the user the terminal runs as
  gid_t gid_ = 0;
  bool switchUser_ = false;
  pid_t sway_ = -1;
  pid_t foot_ = -1;
  int cellWidth_ = 0;  // in pixels, from foot's log
  int cellHeight_ = 0;
  int rows_ = 25;  // the window's, as last set
  bool ready_ = false;
};

}  // namespace support
