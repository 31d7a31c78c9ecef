// When callers and the controller watch instead of sleeping.
#include "gige/control/HandOff.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Caller waits that took `each`, as many as `count`.
void Waits(cTcHandOff& handOff, std::chrono::nanoseconds each, int count)
{
    for (int i = 0; i < count; ++i) {
        const std::chrono::nanoseconds watch = handOff.BeginWait();
        handOff.EndWait(watch, each);
    }
}

} // namespace

TEST(HandOff, CallersWatchTwiceTheTypicalRoundTripAndNotForASlowDevice)
{
    cTcHandOff handOff;
    EXPECT_EQ(handOff.CallerWatch(), cTcHandOff::kMaxCallerWatch); // nothing known yet
    struct Step {
        const char* what;
        std::chrono::nanoseconds each;
        int count;
        std::chrono::nanoseconds low, high; // the watch afterwards
    };
    for (Step step :
         {Step{"fast device", 10us, 40, 19us, 21us}, Step{"slow device", 2ms, 40, 0ns, 0ns},
          Step{"fast again", 10us, 40, 19us, 40us}}) {
        Waits(handOff, step.each, step.count);
        EXPECT_GE(handOff.CallerWatch(), step.low) << step.what;
        EXPECT_LE(handOff.CallerWatch(), step.high) << step.what;
    }
}

TEST(HandOff, OneCallerWatchesAtATime)
{
    cTcHandOff handOff;
    const std::chrono::nanoseconds first = handOff.BeginWait();
    ASSERT_GT(first.count(), 0);
    EXPECT_EQ(handOff.BeginWait().count(), 0); // sleeps at once
    handOff.EndWait(0ns, 10us);
    handOff.EndWait(first, 10us);
    EXPECT_GT(handOff.BeginWait().count(), 0); // the first one is done
}

TEST(HandOff, ACommandQueuedWhileNobodyWatchesWakesTheController)
{
    cTcHandOff handOff;
    EXPECT_TRUE(handOff.Queued());
    handOff.Answered();
    handOff.WatchForNext(); // nothing comes: it gives up within its limit
    EXPECT_TRUE(handOff.Queued());
}
