#pragma once
// The controlling terminal: opening it, telling whether a descriptor is that
// very terminal, its size, and raw mode. Every change made to the terminal
// pushes its undo; restore() pops them all, with TCSANOW and never a flush, so
// that keys typed at the end stay for the shell.

#include <termios.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace platform {

struct TerminalSize {
  int columns = 80;
  int rows = 25;
  friend bool operator==(const TerminalSize&, const TerminalSize&) = default;
};

// The size the screen takes: 80 x 25 when the terminal's size is unknown,
// otherwise clamped to 1..254 columns and 2..255 rows (the console's 8-bit
// fields hold column width + 1, and the text window keeps a row).
TerminalSize screenSizeFor(std::optional<TerminalSize> terminal);

// Whether two descriptors are the same terminal device. /dev/tty and the
// device it stands for (/dev/pts/3, say) count as the same; files, pipes and
// other devices are never a terminal.
bool sameTerminal(int fd, int otherFd);

class Terminal {
 public:
  // Opens /dev/tty; nothing when the process has no controlling terminal.
  static std::unique_ptr<Terminal> open();
  // Takes over an open terminal descriptor (a pseudo-terminal in tests).
  explicit Terminal(int fd);
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  int fd() const { return fd_; }
  // Whether `fd` is this terminal.
  bool isThisTerminal(int fd) const { return sameTerminal(fd, fd_); }
  // Whether this process's group is the terminal's foreground group.
  bool holdsForeground() const;
  // The size the terminal reports now; nothing when it reports none.
  std::optional<TerminalSize> size() const;

  // No echo, no canonical mode, no signals or flow control from keys, no CR
  // translation; reads return each byte as it comes. False when the settings
  // cannot be read or set.
  bool enterRawMode();
  // Raw mode again, after the settings were changed behind the program's
  // back; the settings to put back stay as they are.
  bool reapplyRawMode();
  // Whether raw mode keeps the keys' signals (Ctrl-C, Ctrl-\ and Ctrl-Z
  // raise SIGINT, SIGQUIT and SIGTSTP for the whole foreground job), as it
  // does while the game reads its input from elsewhere; off by default. In
  // raw mode already, the change is made at once.
  bool setKeySignals(bool on);
  // Runs `undo` at restore(), before the undos pushed earlier.
  void pushUndo(std::function<void()> undo);
  // Undoes every change, newest first; a second call does nothing.
  void restore();
  // restore() for a stop of the process: the undos see stopping() true.
  void restoreForStop();
  bool stopping() const { return stopping_; }

  // The bytes that emergencyRestore() writes before it puts the settings
  // back (show the cursor, reset attributes); at most kMaxExitBytes.
  void setExitSequence(std::string_view bytes);
  // Whether the keyboard protocol's flags are pushed on the terminal, so that
  // emergencyRestore() pops them.
  void setKeyboardPushed(bool pushed) { keyboardPushed_.store(pushed); }
  // How many device-attribute answers the terminal still owes (each fences
  // the queries sent before it; see answer_drain.h), and how long
  // emergencyRestore() waits for them.
  void setOwedAnswers(int owed, int waitMs) {
    owedAnswers_.store(owed);
    answerWaitMs_.store(waitMs);
  }
  // Only while this process's group holds the terminal's foreground: writes
  // the pop of the keyboard protocol and a fence, when pushed, and the exit
  // sequence; reads and drops the answers still owed, the fence's among them,
  // while the terminal is still raw; then puts back, last, the settings found
  // at the first enterRawMode(). Async-signal-safe: only write(), poll(),
  // read(), clock_gettime(), tcgetpgrp() and tcsetattr(), on data prepared
  // beforehand and a few bytes of stack; for crash handlers.
  void emergencyRestore() const noexcept;

  static constexpr size_t kMaxExitBytes = 64;

 private:
  int fd_;
  std::vector<std::function<void()>> undos_;
  termios original_{};
  bool haveOriginal_ = false;
  bool keySignals_ = false;  // raw mode keeps ISIG
  bool stopping_ = false;    // the restore under way is for a stop
  char exitBytes_[kMaxExitBytes] = {};
  size_t exitLength_ = 0;
  std::atomic<bool> keyboardPushed_{false};
  std::atomic<int> owedAnswers_{0};
  std::atomic<int> answerWaitMs_{0};
};

// While one lives, the keys raise no signals on the terminal at `fd`, even
// where raw mode keeps them: for a wait in which Ctrl-C is a key like any
// other.
class KeySignalsOff {
 public:
  explicit KeySignalsOff(int fd);
  ~KeySignalsOff();
  KeySignalsOff(const KeySignalsOff&) = delete;
  KeySignalsOff& operator=(const KeySignalsOff&) = delete;

 private:
  int fd_;
  bool switched_ = false;  // ISIG was on and is off for now
};

}  // namespace platform
