#pragma once
// A pseudo-terminal pair for tests that need a terminal without having one:
// what is written to the master arrives as typed input on the slave, and what
// the program writes to the slave can be read from the master.

#include <termios.h>

#include <string>
#include <string_view>

namespace support {

class Pty {
 public:
  Pty();  // fails the current test when no pseudo-terminal can be had
  ~Pty();
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  int master() const { return master_; }
  int slave() const { return slave_; }
  const std::string& slaveName() const { return slaveName_; }
  // Types bytes, as a user at the terminal would, and waits until they are
  // queued on the slave side.
  void type(std::string_view bytes) const;
  // Types bytes without waiting: for a thread typing while the test reads.
  void send(std::string_view bytes) const;
  // Everything the program has written so far, without waiting for more.
  std::string output() const;
  // The terminal hangs up, as when its window closes.
  void closeMaster();

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string slaveName_;
};

// Bytes queued on a terminal's input, not yet read.
int queuedBytes(int fd);

// A terminal's settings now, and whether two settings are the same in every
// flag and control character.
termios settingsOf(int fd);
bool sameSettings(const termios& a, const termios& b);

}  // namespace support
