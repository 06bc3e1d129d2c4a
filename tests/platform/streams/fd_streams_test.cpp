#include "platform/streams/fd_streams.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "platform/process.h"
#include "platform/signals.h"

namespace {

using std::chrono::milliseconds;

// A pipe already full, whose reader drains it only after a while, so that
// a write that waits for room ends in any case; and a pipe standing in for
// the keyboard.
class LateReader {
 public:
  LateReader() {
    EXPECT_EQ(::pipe2(out_, O_CLOEXEC), 0);
    EXPECT_EQ(::pipe2(keys_, O_CLOEXEC), 0);
    ::fcntl(out_[1], F_SETFL, O_NONBLOCK);
    const std::string block(4096, 'x');
    while (::write(out_[1], block.data(), block.size()) > 0) filled_ += block.size();
    ::fcntl(out_[1], F_SETFL, 0);
    reader_ = std::thread([this] {
      std::this_thread::sleep_for(milliseconds(300));
      char buffer[4096];
      ssize_t n;
      while ((n = ::read(out_[0], buffer, sizeof buffer)) > 0) {
        drained_.append(buffer, static_cast<size_t>(n));
      }
    });
  }
  ~LateReader() {
    closeWriteEnd();
    if (reader_.joinable()) reader_.join();
    for (int fd : {out_[0], keys_[0], keys_[1]}) ::close(fd);
  }

  int output() const { return out_[1]; }
  int keyboard() const { return keys_[0]; }
  void typeKey() const { EXPECT_EQ(::write(keys_[1], "k", 1), 1); }
  // What reached the reader after the bytes that filled the pipe, once the
  // writing end is closed.
  std::string received() {
    closeWriteEnd();
    reader_.join();
    return drained_.substr(filled_);
  }

 private:
  void closeWriteEnd() {
    if (out_[1] >= 0) ::close(out_[1]);
    out_[1] = -1;
  }

  int out_[2] = {-1, -1};
  int keys_[2] = {-1, -1};
  size_t filled_ = 0;
  std::string drained_;
  std::thread reader_;
};

// A key typed while a flush waits for room stops it and says so, keeping
// what it has not written; the flush then goes on, or, dropped for good (a
// break among the keys), sends nothing more.
TEST(FdOutput, KeysTypedWhileAFlushWaitsStopItThenItGoesOnOrIsDropped) {
  using Flushed = console::ByteOutput::Flushed;
  for (const bool dropped : {true, false}) {
    SCOPED_TRACE(dropped ? "dropped" : "gone on");
    LateReader pipe;
    {
      platform::Waiter waiter;
      platform::FdOutput output(pipe.output(), waiter);
      output.watchKeyboard(pipe.keyboard());
      pipe.typeKey();
      output.write("first");
      EXPECT_EQ(output.flushUnlessKeys(true), Flushed::forKeys);
      char key = 0;
      EXPECT_EQ(::read(pipe.keyboard(), &key, 1), 1);  // the caller takes the key
      if (dropped) output.dropForGood();
      output.write("second");
      EXPECT_EQ(output.flushUnlessKeys(true), Flushed::done);
    }  // and the flush at the end
    EXPECT_EQ(pipe.received(), dropped ? "" : "firstsecond") << "once dropped, nothing is sent";
  }
}

// While keys are watched a flush that may not wait hands the wait back on a
// full pipe, and so does one that signals woke while it waited; what it has
// not written stays for the next flush, which writes it all.
TEST(FdOutput, AFlushHandsBackTheWaitBeforeItAndAfterSignals) {
  using Flushed = console::ByteOutput::Flushed;
  for (const bool signalled : {false, true}) {
    SCOPED_TRACE(signalled ? "signals came while it waited" : "it may not wait");
    LateReader pipe;
    int signals[2];
    ASSERT_EQ(::pipe(signals), 0);
    {
      platform::Waiter waiter;
      waiter.watchSignals(signals[0]);
      platform::FdOutput output(pipe.output(), waiter);
      output.watchKeyboard(pipe.keyboard());
      output.write("first");
      if (signalled) {
        ASSERT_EQ(::write(signals[1], "s", 1), 1);
      }
      EXPECT_EQ(output.flushUnlessKeys(signalled), Flushed::mustWait);
      char byte = 0;
      if (signalled) {
        ASSERT_EQ(::read(signals[0], &byte, 1), 1);  // acted on
      }
      output.write("second");
      EXPECT_EQ(output.flushUnlessKeys(true), Flushed::done);
      waiter.watchSignals(-1);
    }
    EXPECT_EQ(pipe.received(), "firstsecond");
    ::close(signals[0]);
    ::close(signals[1]);
  }
}

// A full device keeps the game going and its error for the report at exit;
// a pipe whose reader has gone ends the process as a broken pipe ends a
// filter; a non-blocking pipe with room takes everything. Each case writes
// in a child, since the end is the process's.
TEST(FdOutput, AFailedWriteIsKeptAndAGoneReaderEndsTheProcess) {
  struct Case {
    const char* name;
    int fd;
    int error;  // writeError() after the writes
    bool ends;  // the process ends by SIGPIPE
  };
  int gone[2];
  int open[2];
  ASSERT_EQ(::pipe2(gone, O_CLOEXEC), 0);
  ASSERT_EQ(::pipe2(open, O_CLOEXEC | O_NONBLOCK), 0);
  ::close(gone[0]);
  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  const Case cases[] = {
      {"a full device", full, ENOSPC, false},
      {"a gone reader", gone[1], EPIPE, true},
      {"a pipe with room", open[1], 0, false},
  };
  platform::ignoreBrokenPipe();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      platform::SignalWatch signals(-1, {}, false);
      platform::Waiter waiter;
      platform::FdOutput output(c.fd, waiter, &signals);
      for (const char* piece : {"first", "second"}) {
        output.write(piece);
        output.flush();
      }
      ::_exit(output.writeError() == c.error ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    if (c.ends) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) << status;
    } else {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
  }
  char read[16] = {};
  EXPECT_EQ(::read(open[0], read, sizeof read), 11);
  EXPECT_STREQ(read, "firstsecond");
  for (const int fd : {gone[1], open[0], open[1], full}) ::close(fd);
}

// Writes of every size up to a few words, copied in place, then ones that
// fill the buffer or pass it: the file gets every byte in order.
TEST(FdOutput, WritesOfEverySizeArriveInOrder) {
  char path[] = "/tmp/bc-fd-output-XXXXXX";
  const int fd = ::mkstemp(path);
  ASSERT_GE(fd, 0);
  ::unlink(path);
  std::string expected;
  {
    platform::Waiter waiter;
    platform::FdOutput output(fd, waiter);
    std::string piece;
    for (int round = 0; round < 3; ++round) {
      for (std::size_t size = 0; size <= 40; ++size) {
        piece.assign(size, '\0');
        for (std::size_t i = 0; i < size; ++i) piece[i] = static_cast<char>(expected.size() + i);
        output.write(piece);
        expected += piece;
      }
      const std::string large(40000 + round * 30000, static_cast<char>('a' + round));
      output.write(large);
      expected += large;
    }
  }
  std::string written(expected.size() + 1, '\0');
  EXPECT_EQ(::pread(fd, written.data(), written.size(), 0), static_cast<ssize_t>(expected.size()));
  written.resize(expected.size());
  EXPECT_EQ(written, expected);
  ::close(fd);
}

}  // namespace
