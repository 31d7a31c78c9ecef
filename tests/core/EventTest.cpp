/*
 * Checks that a value set on an event reaches every later wait until Reset, and that a recursive
 * lock stays with its owner until the last Unlock. Helper threads supply what one thread cannot: a
 * Set arriving during a wait, and a TryLock by someone other than the holder. They capture locals
 * by reference, so each is joined before those locals go out of scope.
 */
#include "core/Event.h"
#include "StatusTesting.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/Locker.h"

TEST(Event, SetValueStaysForEveryWaiterUntilReset)
{
    cTcEvent event;
    event.Set(42);
    uint32_t first = 0;
    uint32_t second = 0;
    EXPECT_EQ(event.Wait(10, &first), 0u);
    EXPECT_EQ(event.Wait(10, &second), 0u);
    EXPECT_EQ(first, 42u);
    EXPECT_EQ(second, 42u);
    event.Reset();
    EXPECT_EQ(event.Wait(10), TcErrTimeout);
}

TEST(Event, WaitReleasedBySetFromAnotherThread)
{
    cTcEvent event;
    std::thread setter([&] {
        // The delay makes it likely that the waiter is already blocked. If it is not, the test
        // still passes, since the event keeps its value.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        event.Set(7);
    });
    uint32_t value = 0;
    EXPECT_EQ(event.Wait(0, &value), 0u); // 0 = without limit
    EXPECT_EQ(value, 7u);
    setter.join();
}

// A Set that comes while the waiter still watches, one that comes after it
// fell asleep, and one that came before the wait: each releases the waiter
// with the value.
TEST(Event, SpinningWaitReturnsTheValueWhetherSetWhileWatchingOrAsleep)
{
    using namespace std::chrono_literals;
    struct Case {
        const char* what;
        std::chrono::nanoseconds spin;
        std::chrono::milliseconds setAfter;
        // What WaitSpinning returns: true if the value was seen within the spin time, false if the
        // waiter had to sleep for it. The value is delivered either way.
        bool caught;
    };
    // A 10 s watch against a Set after 20 ms leaves room for a slow machine.
    for (Case c : {Case{"set while watching", 10s, 20ms, true},
                   Case{"set after the watch", 0ns, 20ms, false},
                   Case{"set before the wait", 10s, 0ms, true}}) {
        cTcEvent event;
        if (c.setAfter.count() == 0)
            event.Set(9);
        std::thread setter([&] {
            if (c.setAfter.count() == 0)
                return;
            std::this_thread::sleep_for(c.setAfter);
            event.Set(9);
        });
        uint32_t value = 0;
        EXPECT_EQ(event.WaitSpinning(c.spin, &value), c.caught) << c.what;
        EXPECT_EQ(value, 9u) << c.what;
        setter.join();
    }
}

TEST(Locker, RecursiveAndLockedHintFollowsInnermost)
{
    cTcLocker locker{{"test", eTcLockLevel::Camera, true}};
    locker.Lock();
    locker.Lock();
    EXPECT_TRUE(locker.IsLocked());
    locker.Unlock();
    EXPECT_FALSE(locker.IsLocked()); // a hint only: still held once
    bool otherGotIt = true;
    // The attempt needs a second thread, because a recursive lock would let its holder in again.
    // otherGotIt starts as true so that only a refused TryLock can clear it.
    std::thread other([&] { otherGotIt = locker.TryLock(); });
    other.join();
    EXPECT_FALSE(otherGotIt);
    locker.Unlock();
}
