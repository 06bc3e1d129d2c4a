/*
 * Checks the limit that fenceLimitFor derives from a measured round trip: three times the trip,
 * rounded up to a whole millisecond and kept between 300 and 2000 ms, with the lower bound also
 * used when there is no measurement.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "platform/keys/keyboard_session.h"

namespace {

using platform::KeyboardSession;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

TEST(FenceLimit, IsThreeRoundTripsWithinItsBounds) {
  struct Case {
    std::optional<nanoseconds> roundTrip;
    milliseconds limit;
  };
  // The rows sit on both sides of each bound: 3 x 100 ms is exactly 300 and 3 x 101 gives 303,
  // while 3 x 667 = 2001 is cut to 2000. For the rounding, 3 x 133,333,334 ns is 400,000,002 ns,
  // two past 400 ms, hence 401.
  const Case cases[] = {
      {std::nullopt, milliseconds(300)},  // never answered
      {milliseconds(2), milliseconds(300)},
      {milliseconds(100), milliseconds(300)},
      {milliseconds(101), milliseconds(303)},
      {nanoseconds(133'333'334), milliseconds(401)},  // rounded up
      {milliseconds(500), milliseconds(1500)},
      {milliseconds(667), milliseconds(2000)},
      {milliseconds(3000), milliseconds(2000)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeyboardSession::fenceLimitFor(c.roundTrip), c.limit)
        << (c.roundTrip ? c.roundTrip->count() : -1) << " ns";
  }
}

}  // namespace
