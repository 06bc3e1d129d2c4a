#include "platform/waiter.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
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
  int out() const { return fds[1]; }
  int fds[2] = {-1, -1};
};

// A waiter whose signal descriptor and terminal are pipes, and a descriptor
// to wait for.
struct Rig {
  Rig() {
    waiter.watchSignals(signals.in());
    waiter.setTerminal(terminal.in());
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
  std::thread writer;
};

TEST(Waiter, WakesForTheDescriptorTheDeadlineSignalsAndKeys) {
  enum class Source {
    none,
    readyAtOnce,
    dataLater,
    signalLater,
    signalAndData,
    keysLater,
    keyboardGone
  };
  struct Case {
    const char* name;
    Source source;
    bool watchesKeys;
    bool leavesSignals;  // waitLeavingSignals(): the fence's, a frame's
    Waiter::Woken woken;
  };
  const Case cases[] = {
      {"ready at once", Source::readyAtOnce, false, false, Waiter::Woken::ready},
      {"ready later", Source::dataLater, false, false, Waiter::Woken::ready},
      {"deadline", Source::none, false, false, Waiter::Woken::timeout},
      // The caller acts on the signal and presents the frame again.
      {"signal", Source::signalLater, false, false, Waiter::Woken::signalled},
      {"signal left alone", Source::signalLater, false, true, Waiter::Woken::timeout},
      // A signal sent to the whole job comes before what the job's end did to
      // the descriptor (a reader gone).
      {"a signal with the descriptor ready", Source::signalAndData, false, false,
       Waiter::Woken::signalled},
      // The caller takes the keys and decides whether to wait on.
      {"keys", Source::keysLater, true, false, Waiter::Woken::keys},
      {"keys not watched", Source::keysLater, false, false, Waiter::Woken::timeout},
      {"the keyboard gone", Source::keyboardGone, true, false, Waiter::Woken::keyboardGone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    if (c.source == Source::readyAtOnce || c.source == Source::signalAndData) rig.data.put();
    if (c.source == Source::signalAndData) rig.signals.put();
    if (c.source == Source::dataLater) rig.later(rig.data, milliseconds(30));
    if (c.source == Source::signalLater) rig.later(rig.signals, milliseconds(30));
    if (c.source == Source::keysLater) rig.later(rig.terminal, milliseconds(30));
    if (c.source == Source::keyboardGone) {
      ::close(rig.terminal.fds[1]);
      rig.terminal.fds[1] = -1;
    }
    const auto start = Clock::now();
    const auto deadline = start + milliseconds(150);
    const auto woken = c.leavesSignals
                           ? rig.waiter.waitLeavingSignals(rig.data.in(), POLLIN, deadline)
                           : rig.waiter.wait(rig.data.in(), POLLIN, deadline, c.watchesKeys);
    const auto waited = Clock::now() - start;
    EXPECT_EQ(woken, c.woken);
    if (c.woken == Waiter::Woken::timeout) {
      EXPECT_GE(waited, milliseconds(150));
    } else {
      EXPECT_LT(waited, milliseconds(140));
    }
    if (c.source == Source::signalLater || c.source == Source::signalAndData) {
      // The waiter reads nothing: the signal is there for the next wait.
      EXPECT_EQ(rig.waiter.wait(-1, 0, std::nullopt), Waiter::Woken::signalled);
    }
  }
}

// One set serves every wait: a descriptor waited for once and then ready
// never ends a later wait for another one, whichever events it had.
TEST(Waiter, ADescriptorWaitedForBeforeDoesNotEndAWaitForAnother) {
  for (const short events : {POLLIN, POLLOUT}) {
    SCOPED_TRACE(events == POLLIN ? "read before" : "written before");
    Rig rig;
    Pipe earlier;
    earlier.put();
    const int fd = events == POLLIN ? earlier.in() : earlier.out();
    EXPECT_EQ(rig.waiter.wait(fd, events, std::nullopt), Waiter::Woken::ready);
    const auto start = Clock::now();
    EXPECT_EQ(rig.waiter.wait(rig.data.in(), POLLIN, start + milliseconds(60)),
              Waiter::Woken::timeout);
    EXPECT_GE(Clock::now() - start, milliseconds(60));
  }
}

// The set cannot watch regular files and some devices; poll() reports them
// ready, and so does the waiter, at once.
TEST(Waiter, ADescriptorTheSetRefusesIsAlwaysReady) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  const struct {
    const char* what;
    int fd;
    short events;
  } cases[] = {
      {"a regular file read", ::fileno(file), POLLIN},
      {"a regular file written", ::fileno(file), POLLOUT},
      {"/dev/null read", ::open("/dev/null", O_RDONLY | O_CLOEXEC), POLLIN},
      {"/dev/zero read", ::open("/dev/zero", O_RDONLY | O_CLOEXEC), POLLIN},
      {"/dev/full written", ::open("/dev/full", O_WRONLY | O_CLOEXEC), POLLOUT},
  };
  Rig rig;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_GE(c.fd, 0);
    for (int time = 0; time < 2; ++time) {
      EXPECT_EQ(rig.waiter.wait(c.fd, c.events, std::nullopt), Waiter::Woken::ready);
    }
  }
  for (const auto& c : cases) {
    if (c.fd != ::fileno(file)) ::close(c.fd);
  }
  std::fclose(file);
}

// A pipe forgotten before it is closed leaves the set: the number it had,
// taken by a new pipe, is waited for as that pipe.
TEST(Waiter, AForgottenDescriptorsNumberServesTheNextOne) {
  Rig rig;
  std::optional<Pipe> first(std::in_place);
  const int number = first->in();
  first->put();
  EXPECT_EQ(rig.waiter.wait(number, POLLIN, std::nullopt), Waiter::Woken::ready);
  rig.waiter.forget(number);
  first.reset();
  Pipe second;
  ASSERT_EQ(second.in(), number);
  const auto start = Clock::now();
  EXPECT_EQ(rig.waiter.wait(second.in(), POLLIN, start + milliseconds(40)), Waiter::Woken::timeout);
  second.put();
  EXPECT_EQ(rig.waiter.wait(second.in(), POLLIN, std::nullopt), Waiter::Woken::ready);
}

TEST(Waiter, AnArrivalEndsTheEdgeWaitButBytesQueuedBeforeDoNot) {
  Rig rig;
  rig.data.put();
  // Waited for level-triggered first, as the keyboard does.
  EXPECT_EQ(rig.waiter.wait(rig.data.in(), POLLIN, std::nullopt), Waiter::Woken::ready);
  const auto start = Clock::now();
  EXPECT_FALSE(rig.waiter.waitForArrival(
      rig.data.in(), start + milliseconds(60), [] { return false; }, true));
  EXPECT_GE(Clock::now() - start, milliseconds(60)) << "the queued byte is no arrival";

  rig.later(rig.data, milliseconds(30));
  const auto again = Clock::now();
  EXPECT_FALSE(rig.waiter.waitForArrival(
      rig.data.in(), std::nullopt, [] { return false; }, true));
  EXPECT_GE(Clock::now() - again, milliseconds(25));
  EXPECT_LT(Clock::now() - again, milliseconds(2000));
  rig.writer.join();

  // Signals end it too where it watches them, and it says so.
  rig.later(rig.signals, milliseconds(20));
  EXPECT_TRUE(rig.waiter.waitForArrival(
      rig.data.in(), std::nullopt, [] { return false; }, true));
}

}  // namespace
