#include "platform/fd_streams.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>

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

TEST(FdOutput, KeysTypedWhileAWriteWaitsGiveItUpForGoodOrLetItGoOn) {
  for (const bool giveUp : {true, false}) {
    SCOPED_TRACE(giveUp ? "given up" : "kept waiting");
    LateReader pipe;
    int calls = 0;
    {
      platform::FdOutput output(pipe.output());
      output.watchKeyboard(pipe.keyboard());
      output.setKeysWhileWaiting([&] {
        char key = 0;
        EXPECT_EQ(::read(pipe.keyboard(), &key, 1), 1);
        ++calls;
        return giveUp;
      });
      pipe.typeKey();
      output.write("first");
      output.flush();
      output.write("second");
      output.flush();
    }  // and the flush at the end
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(pipe.received(), giveUp ? "" : "firstsecond") << "once given up, nothing is sent";
  }
}

}  // namespace
