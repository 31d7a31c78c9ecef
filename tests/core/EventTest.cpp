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
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        event.Set(7);
    });
    uint32_t value = 0;
    EXPECT_EQ(event.Wait(0, &value), 0u); // 0 = without limit
    EXPECT_EQ(value, 7u);
    setter.join();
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
    std::thread other([&] { otherGotIt = locker.TryLock(); });
    other.join();
    EXPECT_FALSE(otherGotIt);
    locker.Unlock();
}
