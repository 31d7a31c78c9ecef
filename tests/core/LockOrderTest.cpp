/*
 * Checks that a thread may only take locks of rising level, and that a breach aborts with a
 * message naming both the wanted lock and the held one. The fixture supplies locks at three
 * levels: camera 30, bus table 50, transport 60. Each breach runs as a death test in a child
 * process, so the abort and the locks held at that moment do not affect the test itself.
 */
#include "core/LockOrder.h"
#include "StatusTesting.h"

#include <gtest/gtest.h>

#include <mutex>

#include "core/Locker.h"

namespace {

class LockOrderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping here also skips the test body. Without the check nothing would abort, and a
        // test that takes one mutex twice could block forever.
        if (!kTcLockOrderChecked)
            GTEST_SKIP() << "the lock order is checked in debug and sanitizer builds only";
        // The library's threads may run in this process: fork-safe deaths.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }

    cTcMutex table{{"bus table", eTcLockLevel::BusTable}};
    cTcMutex transport{{"transport", eTcLockLevel::Transport}};
    // The last field declares the lock reentrant, which lets its holder take it again.
    cTcLocker camera{{"camera", eTcLockLevel::Camera, true}};
};

} // namespace

TEST_F(LockOrderTest, LocksTakenInOrderPassAndMayBeReleasedInAnyOrder)
{
    camera.Lock();
    table.lock();
    transport.lock();
    table.unlock(); // not last in, first out
    // Level 30 is wanted while level 60 is held, which would abort on a first taking; it passes
    // because this thread already holds camera.
    camera.Lock();  // a recursive lock taken again by its holder
    camera.Unlock();
    transport.unlock();
    camera.Unlock();
    // Nothing is held any more: the outermost lock may be taken again.
    std::lock_guard guard(table);
}

TEST_F(LockOrderTest, LocksTakenOutOfOrderAbortWithBothNames)
{
    // The expected text is a regular expression, hence the escaped parentheses.
    EXPECT_DEATH(
        {
            std::lock_guard inner(transport);
            std::lock_guard outer(table);
        },
        "taking \"bus table\" \\(level 50\\) while holding \"transport\" \\(level 60\\)");
    EXPECT_DEATH(
        {
            std::lock_guard inner(table);
            camera.Lock();
        },
        "taking \"camera\" \\(level 30\\) while holding \"bus table\" \\(level 50\\)");
}

TEST_F(LockOrderTest, ANonRecursiveLockTakenTwiceAbortsInsteadOfWaitingForItself)
{
    EXPECT_DEATH(
        {
            std::lock_guard first(table);
            std::lock_guard second(table);
        },
        "taking \"bus table\" \\(level 50\\) while holding \"bus table\" \\(level 50\\)");
}

TEST_F(LockOrderTest, ALockerNotDeclaredReentrantAbortsWhenTakenAgain)
{
    // A locker of its own is needed, since the fixture's camera is declared reentrant.
    cTcLocker single{{"transport", eTcLockLevel::Transport}};
    EXPECT_DEATH(
        {
            single.Lock();
            single.Lock();
        },
        "taking \"transport\" \\(level 60\\) while holding \"transport\" \\(level 60\\)");
}

TEST_F(LockOrderTest, ATriedLockNeverWaitsAndSoIsNotChecked)
{
    std::lock_guard inner(transport);
    // Level 50 under level 60 is the same order that aborts with lock().
    ASSERT_TRUE(table.try_lock());
    table.unlock();
}
