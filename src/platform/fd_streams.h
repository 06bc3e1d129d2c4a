#pragma once
// Standard output and redirected standard input over file descriptors.

#include <functional>
#include <string>
#include <string_view>

#include "console/devices.h"

namespace platform {

// Buffers output and writes it out at flush(); a failed write (a full disk)
// drops the bytes and output goes on; after a closed pipe nothing more is
// written.
class FdOutput : public console::ByteOutput {
 public:
  explicit FdOutput(int fd) : fd_(fd) {}
  ~FdOutput() override;
  void write(std::string_view bytes) override;
  void flush() override;
  // Runs `onReady` when `fd` becomes readable while a write waits for room
  // (a pipe nobody reads), so that signals still reach the program.
  void watch(int fd, std::function<void()> onReady);

 private:
  bool writeOut(std::string_view bytes);

  static constexpr size_t kBuffer = 64 * 1024;
  int fd_;
  char buffer_[kBuffer];
  size_t used_ = 0;
  bool closed_ = false;  // the reader has gone: every later byte is dropped
  int watchedFd_ = -1;
  std::function<void()> onWatchedReady_;
};

// Reads a file descriptor in blocks and hands out its bytes one at a time.
// At exit, giveBack() returns the bytes read but not used to a seekable
// input, so that whoever reads it next finds it where the game stopped.
class FdInput : public console::ByteInput {
 public:
  // `flushFirst`, when given, is flushed before every read of the
  // descriptor, so that whoever feeds the input sees every prompt first.
  explicit FdInput(int fd, console::ByteOutput* flushFirst = nullptr)
      : fd_(fd), flushFirst_(flushFirst) {}
  std::optional<console::Byte> readByte() override;
  // `held` more bytes, already handed out but not yet used by the reader
  // above (the start of a character), are given back with them.
  void giveBack(size_t held = 0);
  // Runs `onReady` whenever `fd` is readable while a read waits for input
  // (the descriptor of the signals to act on, for instance).
  void watch(int fd, std::function<void()> onReady);

 private:
  void waitForInput();

  static constexpr size_t kBlock = 4096;
  int fd_;
  console::ByteOutput* flushFirst_;
  unsigned char block_[kBlock];
  size_t used_ = 0;
  size_t filled_ = 0;
  bool ended_ = false;
  int watchedFd_ = -1;
  std::function<void()> onWatchedReady_;
};

// Writes all the bytes, going on after partial writes and interruptions;
// false when the descriptor refuses them.
bool writeAll(int fd, std::string_view bytes);
// The same, waiting for room in poll and running `onWatchedReady` whenever
// `watchedFd` (when not -1) becomes readable meanwhile: a write to a pipe or
// terminal that nobody reads then still lets signals through.
bool writeAll(int fd, std::string_view bytes, int watchedFd,
              const std::function<void()>& onWatchedReady);

}  // namespace platform
