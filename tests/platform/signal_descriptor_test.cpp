/*
 * Raises signals in the test's own thread and drains the descriptor after each step, checking
 * which numbers come out and in what order. A raised signal has to be blocked, so that it waits as
 * pending instead of acting at once. The old mask returns only after the descriptor is gone.
 */
#include "platform/signal_descriptor.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <vector>

namespace {

std::vector<int> allTaken(platform::SignalDescriptor& signals) {
  std::vector<int> taken;
  while (const auto arrival = signals.next()) taken.push_back(arrival->signal);
  return taken;
}

// A resize is read once; a signal the descriptor was widened to is read
// too; narrowed again, the descriptor no longer takes it.
TEST(SignalDescriptor, TakesResizesAndTheSignalsItWasGiven) {
  sigset_t usr1;
  sigemptyset(&usr1);
  sigaddset(&usr1, SIGUSR1);
  sigset_t before;
  ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &usr1, &before), 0);
  {
    platform::SignalDescriptor signals;
    ASSERT_GE(signals.fd(), 0);
    EXPECT_EQ(allTaken(signals), std::vector<int>{});
    ASSERT_EQ(::raise(SIGWINCH), 0);
    EXPECT_EQ(allTaken(signals), std::vector<int>{SIGWINCH});
    EXPECT_EQ(allTaken(signals), std::vector<int>{}) << "taken already";

    ASSERT_TRUE(signals.read(platform::signalBit(SIGUSR1)));
    ASSERT_EQ(::raise(SIGUSR1), 0);
    ASSERT_EQ(::raise(SIGWINCH), 0);
    EXPECT_EQ(allTaken(signals), (std::vector<int>{SIGUSR1, SIGWINCH})) << "lowest number first";

    ASSERT_TRUE(signals.read(0));
    ASSERT_EQ(::raise(SIGUSR1), 0);
    EXPECT_EQ(allTaken(signals), std::vector<int>{}) << "SIGUSR1 is no longer read";
    const timespec now{0, 0};
    // The zero timeout makes this a poll, which also removes SIGUSR1: still pending when the mask
    // is restored below, it could end the test process.
    EXPECT_EQ(::sigtimedwait(&usr1, nullptr, &now), SIGUSR1) << "it stays pending";
  }
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

}  // namespace
