#pragma once
// Standard output and redirected standard input over file descriptors.

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>

#include "console/devices.h"
#include "platform/signals.h"
#include "platform/waiter.h"
#include "platform/write_all.h"

namespace platform {

enum class Written { all, refused, forKeys, mustWait };
// Writes all the bytes, each piece once `waiter` finds room for it, so that
// `signals` (when given) act on what arrives meanwhile. With `keys`, keys
// typed on the waiter's terminal stop it, and so does a wait for room,
// unless `mayWait`, and the signals acted on during one (mustWait): `bytes`
// then holds what is left.
Written writeAll(Waiter& waiter, SignalWatch* signals, int fd, std::string_view& bytes,
                 bool keys = false, bool mayWait = true);
// Writes all the bytes, tried at once and waiting in `waiter` for room only
// where the descriptor says it has none (EAGAIN): a frame for the terminal,
// which costs one write() when the terminal takes it.
Written writeTriedFirst(Waiter& waiter, int fd, std::string_view bytes);

// Buffers output and writes it out at flush(); a failed write (a full disk)
// drops the bytes and output goes on, and writeError() keeps the first
// failure for the report at exit. A closed pipe ends the process as a
// broken pipe ends a filter (SignalWatch::endForGoneReader()), where signals
// are watched; without them, and once dropped for good, nothing more is
// written.
class FdOutput : public console::ByteOutput {
 public:
  // Waits for room in `waiter`, with `signals` acting meanwhile.
  FdOutput(int fd, Waiter& waiter, SignalWatch* signals = nullptr)
      : fd_(fd), waiter_(waiter), signals_(signals) {
    lendRoom(buffer_, buffer_ + kBuffer);
  }
  ~FdOutput() override;
  void flush() override;
  // flush(), stopped by keys typed on the keyboard (watchKeyboard()) while
  // it waits for room, and before that wait unless `mayWait`: what is not
  // written stays buffered.
  Flushed flushUnlessKeys(bool mayWait) override;
  void dropForGood() override;
  // The errno of the first write that failed; 0 while none has.
  int writeError() const { return error_; }
  // The keyboard's descriptor, which flushUnlessKeys() watches.
  void watchKeyboard(int fd) {
    keyboardFd_ = fd;
    waiter_.setTerminal(fd);
  }

 protected:
  void take(std::string_view bytes) override;

 private:
  Written writeOut(std::string_view& bytes, bool keys, bool mayWait = true);

  static constexpr size_t kBuffer = 64 * 1024;
  int fd_;
  Waiter& waiter_;
  SignalWatch* signals_;
  char buffer_[kBuffer];
  bool closed_ = false;  // the reader has gone: every later byte is dropped
  int error_ = 0;        // the first failure, for the report at exit
  int keyboardFd_ = -1;
};

// Reads a file descriptor in blocks and hands out its bytes one at a time.
// At exit, giveBack() returns the bytes read but not used to a seekable
// input, so that whoever reads it next finds it where the game stopped.
class FdInput : public console::ByteInput {
 public:
  // `flushFirst`, when given, is flushed before a read of the descriptor
  // that would wait, so that whoever feeds the input sees every prompt
  // first; from a file, output goes out when its buffer fills and at exit.
  // A read waits in `waiter`, with `signals` acting meanwhile.
  FdInput(int fd, Waiter& waiter, console::ByteOutput* flushFirst = nullptr,
          SignalWatch* signals = nullptr)
      : fd_(fd), flushFirst_(flushFirst), waiter_(waiter), signals_(signals) {}
  std::optional<console::Byte> readByte() override;
  std::string_view bytesWaiting() override {
    return {reinterpret_cast<const char*>(block_ + used_), filled_ - used_};
  }
  void skip(size_t count) override { used_ += count; }
  // `held` more bytes, already handed out but not yet used by the reader
  // above (the start of a character), are given back with them.
  void giveBack(size_t held = 0);

 private:
  // Whether a read would return at once (bytes, the end, or an error).
  bool inputReady() const;
  bool readNeverWaits();
  // One read into the block: its count, 0 at the end, -1 on an error.
  ssize_t readBlock();
  void waitForBytes();

  // As much as a pipe holds by default, so that a pipe's bytes come in one read.
  static constexpr size_t kBlock = 64 * 1024;
  int fd_;
  console::ByteOutput* flushFirst_;
  Waiter& waiter_;
  SignalWatch* signals_;
  unsigned char block_[kBlock];
  size_t used_ = 0;
  size_t filled_ = 0;
  bool ended_ = false;
  int regularFile_ = -1;  // 1 for a regular file, whose reads never wait; -1 until known
};

}  // namespace platform
