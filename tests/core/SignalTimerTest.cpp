/*
 * Exercises a signal and a timer through one waiting call, TcWaitSignaler, which gives zero when
 * woken and a timeout status when nothing came. Both keep at most one pending wake-up, and a
 * successful wait uses it up, so several firings before a wait count once. The timer tests also
 * follow the stored period through arming, disarming and re-arming.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "StatusTesting.h"
#include "core/Signal.h"
#include "core/Timer.h"

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

TEST(Signal, SeveralFiringsBeforeAWaitWakeItOnce)
{
    cTcSignal signal(5);
    ASSERT_EQ(signal.Status(), 0u);
    EXPECT_EQ(signal.Id(), 5);
    EXPECT_EQ(signal.Kind(), TcKindSignal);
    EXPECT_EQ(signal.Fire(), 0u);
    EXPECT_EQ(signal.Fire(), 0u);
    EXPECT_EQ(signal.Fire(), 0u);
    EXPECT_EQ(TcWaitSignaler(signal, 1000), 0u);
    // Must time out: the wait before used up the single wake-up that three firings left.
    EXPECT_EQ(TcWaitSignaler(signal, 20), TcErrTimeout);
}

TEST(Timer, FiresPeriodicallyRearmReusesPeriodDisarmSilences)
{
    cTcTimer timer;
    ASSERT_EQ(timer.Status(), 0u);
    EXPECT_EQ(timer.Kind(), TcKindTimer);

    auto armedAt = Clock::now();
    ASSERT_EQ(timer.Arm(100), 0u);
    EXPECT_TRUE(timer.IsArmed());
    ASSERT_EQ(TcWaitSignaler(timer, 5000), 0u);
    auto first = Clock::now() - armedAt;
    EXPECT_GE(first, milliseconds(95));         // never early
    ASSERT_EQ(TcWaitSignaler(timer, 5000), 0u); // and again, periodically

    timer.Disarm();
    EXPECT_FALSE(timer.IsArmed());
    // 300 ms spans three periods, so a timer still running would end this wait.
    EXPECT_EQ(TcWaitSignaler(timer, 300), TcErrTimeout);

    // Zero asks for the stored period, the 100 given to Arm, which Disarm kept.
    ASSERT_EQ(timer.Rearm(0), 0u);
    EXPECT_EQ(timer.Period(), 100u);
    EXPECT_TRUE(timer.IsArmed());
    EXPECT_EQ(TcWaitSignaler(timer, 5000), 0u);
}

TEST(Timer, MissedExpiriesCollapseIntoOneWakeUp)
{
    cTcTimer timer;
    ASSERT_EQ(timer.Arm(10), 0u);
    std::this_thread::sleep_for(milliseconds(100)); // about ten expiries
    EXPECT_EQ(TcWaitSignaler(timer, 1000), 0u);
    // The next wake-up is a fresh expiry, not a stored one.
    auto before = Clock::now();
    EXPECT_EQ(TcWaitSignaler(timer, 1000), 0u);
    // The bound is far below the 10 ms period because the sleep may end part-way through one.
    EXPECT_GE(Clock::now() - before, milliseconds(2));
}

TEST(Timer, RearmStoresNewPeriodAndRefusesZero)
{
    cTcTimer timer;
    EXPECT_EQ(timer.Rearm(0), TcErrBadParameter); // nothing stored yet
    EXPECT_FALSE(timer.IsArmed());
    EXPECT_EQ(timer.Rearm(250), 0u);
    EXPECT_EQ(timer.Period(), 250u);
}
