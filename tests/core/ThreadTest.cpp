#include "core/Thread.h"
#include "StatusTesting.h"
#include "core/LockOrder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {

// Runs until released; records what it saw of itself.
class GateThread : public pTcThread {
public:
    GateThread() { SetName("GvTestGate"); }
    cTcEvent release;
    int priorityLevel = -100;
    int niceSeen = 99;
    tTcStatus priorityResult = tTcStatus::NotSupported; // until Run sets it
    char nameSeen[16] = {};
    bool sawSelf = false;

protected:
    tTcStatus Run() override
    {
        sawSelf = Current() == this && IsCurrentThread();
        pthread_getname_np(pthread_self(), nameSeen, sizeof nameSeen);
        if (priorityLevel != -100) {
            priorityResult = SetPriority(priorityLevel);
            errno = 0;
            niceSeen = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
        }
        EXPECT_EQ(release.Wait(0), 0u);
        return tTcStatus::FromCode(33);
    }
};

} // namespace

TEST(Thread, StartRunWaitAndRestart)
{
    GateThread thread;
    EXPECT_EQ(thread.Wait(0), 0u); // never started: at once
    EXPECT_FALSE(thread.IsRunning());
    ASSERT_EQ(thread.Start(), 0u);
    EXPECT_TRUE(thread.IsRunning());
    EXPECT_EQ(thread.Start(), tTcStatus::AlreadyExists);
    EXPECT_EQ(thread.Wait(20), TcErrTimeout);
    thread.release.Set();
    EXPECT_EQ(thread.Wait(0), 0u);
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ(thread.ExitCode(), 33u);
    EXPECT_TRUE(thread.sawSelf);
    EXPECT_STREQ(thread.nameSeen, "GvTestGate");
    EXPECT_EQ(pTcThread::Current(), nullptr);

    // After the body returned, Start runs a fresh thread.
    ASSERT_EQ(thread.Start(), 0u);
    EXPECT_EQ(thread.Wait(0), 0u);
}

TEST(Thread, BaseStopIsNotSupported)
{
    GateThread thread;
    EXPECT_EQ(thread.Stop(), tTcStatus::NotSupported);
}

TEST(Thread, PriorityLevelsMapOntoNiceValues)
{
    struct Case {
        int level;
        int nice;
    };
    // Normal is nice 0; an unknown number goes to the system as it stands.
    for (Case c : {Case{3, 0}, Case{1, 10}, Case{7, 7}}) {
        GateThread thread;
        thread.priorityLevel = c.level;
        thread.release.Set();
        ASSERT_EQ(thread.Start(), 0u);
        ASSERT_EQ(thread.Wait(0), 0u);
        EXPECT_EQ(thread.priorityResult, 0u) << "level " << c.level;
        EXPECT_EQ(thread.niceSeen, c.nice) << "level " << c.level;
    }
}

namespace {

// A body that runs a while or returns at once, and is never joined.
class UnjoinedThread : public pTcThread {
public:
    explicit UnjoinedThread(bool keepRunning) : keepRunning(keepRunning) { SetName("GvUnjoined"); }

protected:
    tTcStatus Run() override
    {
        if (keepRunning)
            std::this_thread::sleep_for(std::chrono::seconds(2));
        return tTcStatus::Success;
    }

private:
    bool keepRunning;
};

} // namespace

// By the time the base destructor runs, the subclass whose Run() the thread
// executes is gone: it must not wait for it, whether the body still runs or
// has returned without a join.
TEST(Thread, DestroyedWithoutAJoinAbortsInCheckedBuilds)
{
    if (!kTcLockOrderChecked)
        GTEST_SKIP() << "checked in debug and sanitizer builds only";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
#if defined(__SANITIZE_THREAD__)
    // The race detector sees a body still running on the destroyed subclass
    // first, and ends the process with its own report of that.
    const char* const runningDeath = "destroyed without a join|ThreadSanitizer: data race on vptr";
#else
    const char* const runningDeath = "destroyed without a join";
#endif
    for (bool keepRunning : {true, false}) {
        EXPECT_DEATH(
            {
                UnjoinedThread thread(keepRunning);
                if (thread.Start().Failed())
                    std::exit(0); // not the death looked for
                while (!keepRunning && thread.IsRunning())
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            },
            keepRunning ? runningDeath : "thread \"GvUnjoined\" destroyed without a join")
            << (keepRunning ? "still running" : "returned");
    }
}
