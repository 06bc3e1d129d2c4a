#pragma once
// Reading and dropping the answers a terminal still owes, with nothing but
// the calls a signal handler may make (poll, read, clock_gettime) and no
// memory but the stack: for the crash restore, so that no answer is left
// for the shell to read as typed text.
//
// Every query the program sends goes out before a request for the device
// attributes (CSI c), whose answer (CSI ? ... c) fences it: what arrives up
// to that answer (the keyboard flags, any other query's answer, keys typed
// meanwhile) is read and dropped with it, so that a new kind of query needs
// nothing here as long as a fence follows it. A query sent without a fence
// would add its own answer's end to AnswerScan, and count among the owed.

#include <cstddef>

namespace platform {

// Finds where device-attribute answers (ESC [ ? digits and ; c) end in the
// bytes read from the terminal.
class AnswerScan {
 public:
  // Takes the next byte; true when it ends an answer.
  bool feed(unsigned char byte) noexcept;

 private:
  enum class State { text, escape, introducer, parameters };
  State state_ = State::text;
};

// Reads the terminal at `fd`, one byte at a time so that nothing past the
// last answer is taken, until `owed` answers have come whole or `limitMs`
// milliseconds have passed. Async-signal-safe.
void drainAnswers(int fd, int owed, int limitMs) noexcept;

}  // namespace platform
