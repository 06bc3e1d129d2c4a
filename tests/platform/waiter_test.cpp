#include "platform/waiter.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <thread>

namespace {

using platform::Waiter;
using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

struct Pipe {
  Pipe() { EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0); }
  ~Pipe() {
    ::close(fds[0]);
    ::close(fds[1]);
  }
  void put() const { EXPECT_EQ(::write(fds[1], "x", 1), 1); }
  void take() const {
    char byte;
    EXPECT_EQ(::read(fds[0], &byte, 1), 1);
  }
  int in() const { return fds[0]; }
  int fds[2] = {-1, -1};
};

// A waiter whose signal descriptor, terminal and present hook are pipes and
// counters, and a descriptor to wait for.
struct Rig {
  Rig() {
    waiter.setSignals(signals.in(), [this] {
      signals.take();
      ++acted;
      data.put();  // the signal's work makes the descriptor ready
    });
    waiter.setTerminal(terminal.in());
    waiter.setPresent([this] {
      ++presents;
      // A frame whose write waits itself presents nothing more.
      Pipe never;
      waiter.wait(never.in(), POLLIN, Clock::now() + milliseconds(5));
    });
  }
  // Writes to `pipe` from another thread after `delay`.
  void later(const Pipe& pipe, milliseconds delay) {
    writer = std::thread([&pipe, delay] {
      std::this_thread::sleep_for(delay);
      pipe.put();
    });
  }
  ~Rig() {
    if (writer.joinable()) writer.join();
  }

  Pipe data, signals, terminal;
  Waiter waiter;
  int presents = 0;
  int acted = 0;
  std::thread writer;
};

TEST(Waiter, WakesForTheDescriptorTheDeadlineSignalsAndKeys) {
  enum class Source { none, readyAtOnce, dataLater, signalLater, keysLater };
  struct Case {
    const char* name;
    Source source;
    bool keysGiveUp;
    bool frameWrite;  // the wait is a frame's own write
    Waiter::Woken woken;
    int presents;
    int acted;
  };
  const Case cases[] = {
      {"ready at once", Source::readyAtOnce, false, false, Waiter::Woken::ready, 0, 0},
      {"ready later", Source::dataLater, false, false, Waiter::Woken::ready, 1, 0},
      {"a frame's own write", Source::dataLater, false, true, Waiter::Woken::ready, 0, 0},
      {"deadline", Source::none, false, false, Waiter::Woken::timeout, 1, 0},
      // The frame is presented again after the signal: it may have changed it.
      {"signal", Source::signalLater, false, false, Waiter::Woken::ready, 2, 1},
      {"keys give up", Source::keysLater, true, false, Waiter::Woken::givenUp, 1, 0},
      {"keys go on", Source::keysLater, false, false, Waiter::Woken::timeout, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    if (c.source == Source::readyAtOnce) rig.data.put();
    if (c.source == Source::dataLater) rig.later(rig.data, milliseconds(30));
    if (c.source == Source::signalLater) rig.later(rig.signals, milliseconds(30));
    if (c.source == Source::keysLater) rig.later(rig.terminal, milliseconds(30));
    int keys = 0;
    const std::function<bool()> onKeys = [&] {
      rig.terminal.take();
      ++keys;
      return c.keysGiveUp;
    };
    std::optional<Waiter::FrameWrite> frameWrite;
    if (c.frameWrite) frameWrite.emplace(rig.waiter);
    const auto start = Clock::now();
    const auto woken = rig.waiter.wait(rig.data.in(), POLLIN, start + milliseconds(150), onKeys);
    const auto waited = Clock::now() - start;
    EXPECT_EQ(woken, c.woken);
    EXPECT_EQ(rig.presents, c.presents);
    EXPECT_EQ(rig.acted, c.acted);
    EXPECT_EQ(keys, c.source == Source::keysLater ? 1 : 0);
    if (c.woken == Waiter::Woken::timeout) {
      EXPECT_GE(waited, milliseconds(150));
    } else {
      EXPECT_LT(waited, milliseconds(140));
    }
  }
}

TEST(Waiter, AnArrivalEndsTheEdgeWaitButBytesQueuedBeforeDoNot) {
  Rig rig;
  rig.data.put();
  const auto start = Clock::now();
  rig.waiter.waitForArrival(rig.data.in(), start + milliseconds(60), [] { return false; });
  EXPECT_GE(Clock::now() - start, milliseconds(60)) << "the queued byte is no arrival";
  EXPECT_EQ(rig.presents, 1);

  rig.later(rig.data, milliseconds(30));
  const auto again = Clock::now();
  rig.waiter.waitForArrival(rig.data.in(), std::nullopt, [] { return false; });
  EXPECT_GE(Clock::now() - again, milliseconds(25));
  EXPECT_LT(Clock::now() - again, milliseconds(2000));
}

}  // namespace
