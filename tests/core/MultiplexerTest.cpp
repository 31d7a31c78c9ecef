/*
 * Exercises attaching signalers to a multiplexer and the thread loops that dispatch to overridden
 * hooks: drones react to signals and ticks, workers handle queued messages in rounds of five,
 * loopers wake on a kick or a timeout. The hooks run on the loop's thread and record what they saw
 * in atomics, events or a vector under a mutex, which the test thread polls. Stop only asks a loop
 * to end; results that must be final are read after Wait or StopAndWait.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "StatusTesting.h"
#include "core/Drone.h"
#include "core/Looper.h"
#include "core/Signal.h"
#include "core/Worker.h"

using namespace std::chrono_literals;

namespace {

class BareMultiplexer : public pTcMultiplexer {};

// Records every dispatch it receives.
class RecordingDrone : public pTcDrone {
public:
    RecordingDrone() { SetName("GvTestDrone"); }
    // The thread has to end here and not in a base destructor: by then the mutex and the vector
    // would be gone while OnSignal could still be using them.
    ~RecordingDrone() override { StopAndWait(); }
    std::mutex mutex;
    std::vector<int32_t> signals;
    std::atomic<int> ticks{0};
    cTcEvent gotSignal;

    std::vector<int32_t> Signals()
    {
        std::lock_guard guard(mutex);
        return signals;
    }

protected:
    void OnSignal(int32_t id) override
    {
        {
            std::lock_guard guard(mutex);
            signals.push_back(id);
        }
        // Set after the mutex is released, so a thread woken by it does not run straight into the
        // lock.
        gotSignal.Set(static_cast<uint32_t>(id));
    }
    void OnTick() override { ++ticks; }
};

} // namespace

TEST(Multiplexer, AttachLimitDuplicatesAndUnknownDetach)
{
    BareMultiplexer mux;
    std::vector<std::unique_ptr<cTcSignal>> signals;
    // One signaler more than fits: signals 0 to 62 fill the 63 places, and the last is refused
    // until a Detach frees one.
    for (int i = 0; i < 64; ++i)
        signals.push_back(std::make_unique<cTcSignal>(i + 1));
    ASSERT_EQ(mux.Attach(*signals[0]), 0u);
    EXPECT_EQ(mux.Attach(*signals[0]), tTcStatus::AlreadyExists);
    for (int i = 1; i < 63; ++i)
        ASSERT_EQ(mux.Attach(*signals[i]), 0u) << "signaler " << i + 1;
    EXPECT_EQ(mux.Attach(*signals[63]), tTcStatus::Length);
    EXPECT_EQ(mux.Detach(*signals[63]), TcErrNotFound);
    EXPECT_EQ(mux.Detach(*signals[0]), 0u);
    EXPECT_EQ(mux.Attach(*signals[63]), 0u);
}

TEST(Multiplexer, RefusingOnAttachKeepsSignalerOut)
{
    // Attach asks the signaler first and passes its refusal on; the failing Detach proves that no
    // entry was left behind.
    struct Refuser : cTcSignal {
        tTcStatus OnAttach() override { return tTcStatus::AccessDenied; }
    } refuser;
    BareMultiplexer mux;
    EXPECT_EQ(mux.Attach(refuser), TcErrAccessDenied);
    EXPECT_EQ(mux.Detach(refuser), TcErrNotFound);
}

TEST(Drone, ReadySignalersDispatchInAttachOrder)
{
    RecordingDrone drone;
    cTcSignal first(11), second(22);
    ASSERT_EQ(drone.Attach(first), 0u);
    ASSERT_EQ(drone.Attach(second), 0u);
    // Fired in the reverse of the attach order, so 11 before 22 can only come from the attach
    // order.
    EXPECT_EQ(second.Fire(), 0u);
    EXPECT_EQ(first.Fire(), 0u); // both ready before the first wait
    ASSERT_EQ(drone.Start(), 0u);
    ASSERT_EQ(drone.WaitStarted(2000), 0u);
    // Polls for at most 2 s (200 times 10 ms). Running out is not an error here; the comparison
    // below reports it.
    for (int i = 0; i < 200 && drone.Signals().size() < 2; ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(drone.Signals(), (std::vector<int32_t>{11, 22}));
    drone.StopAndWait();
    // The signals are declared after the drone and so are destroyed before it; they have to be
    // detached first, once the loop has ended.
    EXPECT_EQ(drone.Detach(first), 0u);
    EXPECT_EQ(drone.Detach(second), 0u);
}

TEST(Drone, TicksOnlyWithATimeout)
{
    RecordingDrone ticking;
    ticking.SetTimeout(50);
    RecordingDrone idle;
    ASSERT_EQ(ticking.Start(), 0u);
    ASSERT_EQ(idle.Start(), 0u);
    ASSERT_EQ(ticking.WaitStarted(2000), 0u);
    ASSERT_EQ(idle.WaitStarted(2000), 0u);
    // Time for about eight ticks of 50 ms; asking for only two tolerates a busy machine. The idle
    // drone has no timeout and must not tick at all.
    std::this_thread::sleep_for(400ms);
    EXPECT_GE(ticking.ticks.load(), 2);
    EXPECT_EQ(idle.ticks.load(), 0);
}

TEST(Drone, StopEndsAnUnlimitedWaitAndSkipsARacingWakeUp)
{
    RecordingDrone drone;
    cTcSignal signal(5);
    EXPECT_EQ(drone.Attach(signal), 0u);
    ASSERT_EQ(drone.Start(), 0u);
    ASSERT_EQ(drone.WaitStarted(2000), 0u);
    // Both fire before the loop looks: the stop wins, the signal is not handled.
    EXPECT_EQ(drone.Stop(), 0u);
    EXPECT_EQ(signal.Fire(), 0u);
    EXPECT_EQ(drone.Wait(5000), 0u);
    // The loop has ended by now, so an empty list is final and not merely early.
    EXPECT_TRUE(drone.Signals().empty());
    EXPECT_EQ(drone.Detach(signal), 0u);
}

namespace {

class CountingWorker : public pTcWorker {
public:
    CountingWorker() { SetName("GvTestWorker"); }
    ~CountingWorker() override { StopAndWait(); }
    std::atomic<int> handled{0};
    // -1 means that no backlog has been seen yet.
    std::atomic<int> handledAtFirstBacklog{-1};
    std::atomic<int> discarded{0};
    cTcEvent firstHandlerRelease;
    cTcEvent firstHandlerEntered;
    // Set it before Start: the worker's thread reads it without a lock.
    bool blockFirst = false;

protected:
    tTcStatus HandleMessage(cTcMessage& message) override
    {
        if (blockFirst && message.what == 1) {
            firstHandlerEntered.Set();
            // Waits without limit, so a test that sets blockFirst must also set
            // firstHandlerRelease, or the worker never ends.
            EXPECT_EQ(firstHandlerRelease.Wait(0), 0u);
        }
        ++handled;
        return tTcStatus::Success;
    }
    void DiscardMessage(cTcMessage&) override { ++discarded; }
    tTcStatus OnBacklog() override
    {
        int expected = -1;
        // Replaces only the initial -1, so later backlogs leave the first count in place.
        handledAtFirstBacklog.compare_exchange_strong(expected, handled.load());
        return pTcWorker::OnBacklog();
    }
};

// Gives up silently after about 5 s, so callers must check the state themselves afterwards.
void WaitFor(const std::function<bool()>& done)
{
    for (int i = 0; i < 500 && !done(); ++i)
        std::this_thread::sleep_for(10ms);
}

} // namespace

TEST(Worker, SevenMessagesAreHandledFiveThenTwoAfterTheBacklogTimeout)
{
    CountingWorker worker;
    // Posted before Start, so all seven are waiting when the first round begins: it handles five,
    // OnBacklog records 5, and the remaining two follow.
    for (int i = 0; i < 7; ++i)
        ASSERT_EQ(worker.Post(std::make_unique<cTcMessage>(i + 10, 0)), 0u);
    ASSERT_EQ(worker.Start(), 0u);
    WaitFor([&] { return worker.handled == 7; });
    EXPECT_EQ(worker.handled.load(), 7);
    EXPECT_EQ(worker.handledAtFirstBacklog.load(), 5);
    EXPECT_EQ(worker.Timeout(), 0u); // back to waiting without limit
}

TEST(Worker, PostAfterStopIsRefusedAndQueuedMessagesAreDiscarded)
{
    CountingWorker worker;
    worker.blockFirst = true;
    ASSERT_EQ(worker.Start(), 0u);
    ASSERT_EQ(worker.Post(std::make_unique<cTcMessage>(1, 0)), 0u);
    // Makes sure the first round is under way before more messages and the stop arrive.
    ASSERT_EQ(worker.firstHandlerEntered.Wait(5000), 0u);
    // With message 1 in its handler these make eight: the round takes 1 and four of them, which
    // leaves three.
    for (int i = 0; i < 7; ++i)
        ASSERT_EQ(worker.Post(std::make_unique<cTcMessage>(2, 0)), 0u);
    ASSERT_EQ(worker.Stop(), 0u);
    // Refused, and destroyed with the refusal (ASan checks).
    EXPECT_EQ(worker.Post(std::make_unique<cTcMessage>(3, 0)), tTcStatus::SystemFailure);
    worker.firstHandlerRelease.Set();
    ASSERT_EQ(worker.Wait(5000), 0u);
    // The running round finishes (five in all), the other three are discarded.
    EXPECT_EQ(worker.handled.load(), 5);
    EXPECT_EQ(worker.discarded.load(), 3);
}

namespace {

class CountingLooper : public pTcLooper {
public:
    ~CountingLooper() override { StopAndWait(); }
    std::atomic<int> kicks{0};
    std::atomic<int> timeouts{0};

protected:
    tTcStatus OnWake(tTcStatus code) override
    {
        // The conditional yields the chosen counter itself, so the increment lands on a member and
        // not on a copy.
        ++(code.Ok() ? kicks : timeouts);
        return tTcStatus::Success;
    }
};

} // namespace

TEST(Looper, KickWakesAndStopEnds)
{
    CountingLooper looper;
    ASSERT_EQ(looper.Start(), 0u);
    looper.Kick();
    WaitFor([&] { return looper.kicks >= 1; });
    EXPECT_GE(looper.kicks.load(), 1);
    EXPECT_EQ(looper.timeouts.load(), 0);
    looper.SetTimeout(20);
    // The loop may be in a wait without limit that began before the timeout was set; the kick ends
    // it, so that the next wait can use the 20 ms.
    looper.Kick();
    WaitFor([&] { return looper.timeouts >= 2; });
    EXPECT_GE(looper.timeouts.load(), 2);
    ASSERT_EQ(looper.Stop(), 0u);
    EXPECT_EQ(looper.Wait(5000), 0u);
}

TEST(Worker, StopRacingWithMessagesAlwaysEndsTheThread)
{
    // A stop that fires while the loop is taking a message's wake-up must
    // not be swallowed with it.
    for (int round = 0; round < 300; ++round) {
        CountingWorker worker;
        ASSERT_EQ(worker.Start(), 0u);
        // How many of these get handled depends on timing, so only the end of the thread is
        // checked.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(worker.Post(std::make_unique<cTcMessage>(10, 0)), 0u);
        EXPECT_EQ(worker.Stop(), 0u);
        ASSERT_EQ(worker.Wait(10000), 0u) << "round " << round;
    }
}
