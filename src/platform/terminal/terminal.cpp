/*
 * Switches a terminal to raw mode and back, with two separate ways back. The ordinary one is a
 * stack of undo closures: enterRawMode() pushes the settings it found, callers push their own
 * undos on top, and restore() runs them newest first, at the latest in the destructor while the
 * descriptor is still open. The emergency one leaves that stack alone and works from a fixed byte
 * buffer, a few atomics and the settings saved by the first enterRawMode(), so these must be
 * filled in beforehand.
 */
#include "platform/terminal/terminal.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/process.h"
#include "platform/terminal/answer_drain.h"

namespace platform {
namespace {

// The device a terminal descriptor stands for. /dev/tty is a device of its
// own (5, 0) to fstat(); TIOCGDEV gives the terminal behind it.
std::optional<dev_t> terminalDevice(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISCHR(info.st_mode) || !::isatty(fd)) return std::nullopt;
  unsigned int device = 0;
  if (::ioctl(fd, TIOCGDEV, &device) == 0) {
    // Taken apart and rebuilt so that the number compares equal to an st_rdev, which the fallback
    // below returns.
    return static_cast<dev_t>(makedev(major(device), minor(device)));
  }
  return info.st_rdev;
}

bool setSignalsFlag(int fd, bool on) {
  termios settings{};
  if (::tcgetattr(fd, &settings) != 0) return false;
  if (on) {
    settings.c_lflag |= ISIG;
  } else {
    settings.c_lflag &= ~static_cast<tcflag_t>(ISIG);
  }
  return ::tcsetattr(fd, TCSANOW, &settings) == 0;
}

void makeRaw(termios& settings, bool keySignals) {
  settings.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                             ICRNL | IXON | IXOFF);
  settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  settings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  settings.c_cflag |= CS8;
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  // Comes after the mask above, which has just cleared ISIG.
  if (keySignals) settings.c_lflag |= ISIG;
}

// The keyboard protocol's pop (kitty's) and the fence behind it, for the
// emergency restore.
constexpr char kKeyboardPop[] = "\x1b[<u\x1b[c";

// write() until all is written or the terminal refuses; async-signal-safe.
void writeRaw(int fd, const char* bytes, size_t length) noexcept {
  size_t done = 0;
  while (done < length) {
    const ssize_t n = ::write(fd, bytes + done, length - done);
    // A signal that interrupts the write is no refusal, so the same bytes are tried again; a
    // result of 0 ends the loop, which would otherwise spin.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
}

}  // namespace

TerminalSize screenSizeFor(std::optional<TerminalSize> terminal) {
  if (!terminal || terminal->columns <= 0 || terminal->rows <= 0) return TerminalSize{};
  // A terminal of 300 columns and 1 row gives 254 x 2.
  return TerminalSize{std::clamp(terminal->columns, 1, 254), std::clamp(terminal->rows, 2, 255)};
}

bool sameTerminal(int fd, int otherFd) {
  const auto device = terminalDevice(fd);
  // Two descriptors that are both no terminal give two empty values, which compare equal; the
  // first test keeps them from counting as the same.
  return device && device == terminalDevice(otherFd);
}

std::unique_ptr<Terminal> Terminal::open() {
  const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  return std::make_unique<Terminal>(fd);
}

Terminal::Terminal(int fd) : fd_(fd) {}

Terminal::~Terminal() {
  restore();
  ::close(fd_);
}

bool Terminal::holdsForeground() const {
  return platform::holdsForeground(fd_);
}

std::optional<TerminalSize> Terminal::size() const {
  winsize size{};
  if (::ioctl(fd_, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
    return std::nullopt;
  }
  return TerminalSize{size.ws_col, size.ws_row};
}

bool Terminal::enterRawMode() {
  termios settings{};
  if (::tcgetattr(fd_, &settings) != 0) return false;
  // Only the first call saves these: a later one may find settings that are already raw.
  if (!haveOriginal_) {
    original_ = settings;
    haveOriginal_ = true;
  }
  termios raw = settings;
  makeRaw(raw, keySignals_);
  // The undo's memory is had before the settings change: an allocation that
  // fails then changes nothing.
  std::function<void()> undo = [this, settings] { ::tcsetattr(fd_, TCSANOW, &settings); };
  undos_.reserve(undos_.size() + 1);
  if (::tcsetattr(fd_, TCSANOW, &raw) != 0) return false;
  undos_.push_back(std::move(undo));
  return true;
}

bool Terminal::reapplyRawMode() {
  if (!haveOriginal_) return enterRawMode();
  // Built from the first settings, not the current ones, so changes made from outside do not carry
  // over; no undo is pushed.
  termios raw = original_;
  makeRaw(raw, keySignals_);
  return ::tcsetattr(fd_, TCSANOW, &raw) == 0;
}

bool Terminal::setKeySignals(bool on) {
  keySignals_ = on;
  // Before the first enterRawMode() the choice is only remembered, and the call succeeds.
  return !haveOriginal_ || setSignalsFlag(fd_, on);
}

KeySignalsOff::KeySignalsOff(int fd) : fd_(fd) {
  termios settings{};
  if (::tcgetattr(fd_, &settings) != 0 || (settings.c_lflag & ISIG) == 0) return;
  switched_ = setSignalsFlag(fd_, false);
}

KeySignalsOff::~KeySignalsOff() {
  if (switched_) setSignalsFlag(fd_, true);
}

void Terminal::pushUndo(std::function<void()> undo) {
  undos_.push_back(std::move(undo));
}

void Terminal::restore() {
  while (!undos_.empty()) {
    auto undo = std::move(undos_.back());
    // Off the stack before it runs, so an undo that calls restore() again does not run twice.
    undos_.pop_back();
    undo();
  }
}

void Terminal::restoreForStop() {
  stopping_ = true;
  restore();
  stopping_ = false;
}

void Terminal::setExitSequence(std::string_view bytes) {
  exitLength_ = std::min(bytes.size(), kMaxExitBytes);
  std::memcpy(exitBytes_, bytes.data(), exitLength_);
}

void Terminal::emergencyRestore() const noexcept {
  const int savedErrno = errno;
  if (holdsForeground()) {
    // With 1 answer owed and the keyboard protocol pushed, the drain waits for 2.
    int owed = owedAnswers_.load();
    if (keyboardPushed_.load()) {
      writeRaw(fd_, kKeyboardPop, sizeof kKeyboardPop - 1);
      ++owed;
    }
    writeRaw(fd_, exitBytes_, exitLength_);
    drainAnswers(fd_, owed, answerWaitMs_.load());
    if (haveOriginal_) ::tcsetattr(fd_, TCSANOW, &original_);
  }
  errno = savedErrno;
}

}  // namespace platform
