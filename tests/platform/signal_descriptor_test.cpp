#include "platform/signal_descriptor.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <vector>

namespace {

// A resize is reported once; a signal the descriptor was widened to goes to
// the handler; narrowed again, the descriptor no longer takes it.
TEST(SignalDescriptor, TakesResizesAndTheSignalsItWasGiven) {
  sigset_t usr1;
  sigemptyset(&usr1);
  sigaddset(&usr1, SIGUSR1);
  sigset_t before;
  ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &usr1, &before), 0);
  {
    platform::SignalDescriptor signals;
    ASSERT_GE(signals.fd(), 0);
    std::vector<int> taken;
    const auto onSignal = [&](int signal) { taken.push_back(signal); };
    EXPECT_FALSE(signals.take(onSignal));
    ASSERT_EQ(::raise(SIGWINCH), 0);
    EXPECT_TRUE(signals.take(onSignal));
    EXPECT_FALSE(signals.take(onSignal)) << "taken already";

    ASSERT_TRUE(signals.read(usr1));
    ASSERT_EQ(::raise(SIGUSR1), 0);
    ASSERT_EQ(::raise(SIGWINCH), 0);
    EXPECT_TRUE(signals.take(onSignal));
    EXPECT_EQ(taken, std::vector<int>{SIGUSR1});

    sigset_t none;
    sigemptyset(&none);
    ASSERT_TRUE(signals.read(none));
    ASSERT_EQ(::raise(SIGUSR1), 0);
    EXPECT_FALSE(signals.take(onSignal));
    EXPECT_EQ(taken.size(), 1u) << "SIGUSR1 is no longer read";
    const timespec now{0, 0};
    EXPECT_EQ(::sigtimedwait(&usr1, nullptr, &now), SIGUSR1) << "it stays pending";
  }
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

}  // namespace
