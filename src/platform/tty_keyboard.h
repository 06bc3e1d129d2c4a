#pragma once
// The console keyboard over the terminal. It reads the terminal one byte at
// a time and only as far as the key being asked for, so what is typed ahead
// stays in the terminal's own input queue: nothing typed after the last Enter
// is taken from the shell at exit. Every wait sleeps in poll().

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console/devices.h"
#include "platform/codeset.h"
#include "platform/key_decoder.h"

namespace platform {

class TtyKeyboard : public console::KeySource {
 public:
  using Sequences = std::vector<std::pair<std::string, console::KeyEvent>>;

  // Reads the terminal open at `fd`, whose keys send `sequences` besides the
  // forms the decoder knows.
  TtyKeyboard(int fd, const Codeset& codeset, const Sequences& sequences = {});

  console::KeyEvent readKey() override;
  // A decoded key is held, or bytes wait in the terminal's queue.
  bool keyWaiting() override;
  // Drops the decoded keys and the terminal's queue.
  void discardTypeahead() override;
  // Watches the terminal's queue without reading it: returns when bytes
  // arrive on an empty queue or the queue grows, or at the limit.
  void waitForNewKey(std::optional<std::chrono::milliseconds> limit) override;
  // Reads all that the terminal has queued, and gives it decoded with the
  // keys held before it. Unlike readKey() this empties the terminal's queue:
  // for the keys typed while output waits on a reader that never comes.
  std::vector<console::KeyEvent> takeTyped() override;

  // Runs before every wait that may block, to send the frame the player
  // should see while the program waits.
  void setBeforeWait(std::function<void()> beforeWait) { beforeWait_ = std::move(beforeWait); }
  // Runs when the terminal has hung up or fails; it should not return (if it
  // does, the process ends as a hang-up ends it).
  void setHangUpHandler(std::function<void()> onHangUp) { onHangUp_ = std::move(onHangUp); }
  // Runs `onReady` whenever `fd` is readable during a wait (a resize
  // notification, for instance).
  void watch(int fd, std::function<void()> onReady);

 private:
  enum class Woken { terminal, other, timeout };
  struct Watched {
    int fd;
    std::function<void()> onReady;
  };

  void step();
  void readOneByte();
  Woken waitFor(int timeoutMs, short terminalEvents);
  void waitForArrival(int timeoutMs, int queued);
  int queuedBytes() const;
  bool readableWithoutBytes() const;
  [[noreturn]] void hangUp();

  int fd_;
  KeyDecoder fresh_;  // the decoder as made, for dropping what it holds
  KeyDecoder decoder_;
  std::deque<console::KeyEvent> keys_;  // decoded, not yet read
  std::vector<console::KeyEvent> decoded_;
  std::vector<Watched> watched_;
  std::function<void()> beforeWait_;
  std::function<void()> onHangUp_;
};

}  // namespace platform
