// The camera event notifier: delivery order across cameras, the cut at 33
// records, and the bound on batches waiting behind a stuck callback.
#include "gige/discovery/EventNotifier.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "StatusTesting.h"
#include "core/Trace.h"

namespace {

using namespace std::chrono_literals;

struct Delivered {
    uint32_t uniqueId;
    uint32_t count;
    uint32_t firstId;
};

// Records deliveries; with the gate closed, the first delivery waits in
// the callback until it opens.
struct Recorder : pTcCameraEventObserver {
    // Guards the fields below, which the notifier's thread writes and the test thread reads.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Delivered> delivered;
    std::vector<std::string> threads;
    bool gateOpen = true;
    bool blocked = false; // a delivery waits at the gate

    void OnCameraEvents(uint32_t uniqueId, const sTcCameraEvent* events, uint32_t count) override
    {
        // Sixteen bytes hold the longest thread name Linux allows, 15 characters and the
        // terminator; "GvEventNotifier" uses all 15.
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        std::unique_lock lock(mutex);
        blocked = true;
        changed.notify_all();
        // The wait releases the mutex, so a test can see blocked and open the gate meanwhile. With
        // the gate open it returns at once without letting go of the mutex, and no test sees
        // blocked set.
        changed.wait(lock, [&] { return gateOpen; });
        blocked = false;
        // An empty batch is recorded with first id 0, as it has no record to read.
        delivered.push_back({uniqueId, count, count > 0 ? events[0].Id : 0});
        threads.emplace_back(name);
        changed.notify_all();
    }

    // True once at least count deliveries are in, false after 20 seconds. Later deliveries may
    // still follow, so it sets no upper limit.
    bool WaitUntil(size_t count)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 20s, [&] { return delivered.size() >= count; });
    }
};

// Records with consecutive ids: Events(3, 5000) gives 5000, 5001 and 5002.
std::vector<sTcCameraEvent> Events(uint32_t count, uint32_t firstId)
{
    std::vector<sTcCameraEvent> events(count);
    for (uint32_t i = 0; i < count; ++i)
        events[i].Id = firstId + i;
    return events;
}

class EventNotifier : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(notifier.Status(), 0u);
        ASSERT_EQ(notifier.Start(), 0u);
        ASSERT_EQ(notifier.WaitStarted(2000), 0u);
    }

    // Declared before the notifier so that it is destroyed after it: the notifier holds a pointer
    // to it.
    Recorder recorder;
    cTcEventNotifier notifier{&recorder};
};

// The sink is a plain function installed without a context, so its lines collect in globals under
// their own mutex.
std::mutex traceMutex;
std::vector<std::string> traceLines;

void CollectTrace(const char* line, void*)
{
    std::lock_guard guard(traceMutex);
    traceLines.emplace_back(line);
}

} // namespace

TEST_F(EventNotifier, BatchesOfTwoCamerasArriveInQueueOrderOnTheNotifierThread)
{
    for (uint32_t i = 0; i < 20; ++i) {
        uint32_t camera = i % 2 == 0 ? 0x000A01 : 0x000B02;
        // Size and first id both follow from i, so a swapped or merged batch shows up: i = 5 is
        // three records from 5000 on, for camera 0x000B02.
        auto events = Events(1 + i % 3, 1000 * i);
        notifier.Enqueue(camera, events.data(), uint32_t(events.size()));
    }
    ASSERT_TRUE(recorder.WaitUntil(20));
    std::lock_guard guard(recorder.mutex);
    for (uint32_t i = 0; i < 20; ++i) {
        EXPECT_EQ(recorder.delivered[i].uniqueId, i % 2 == 0 ? 0x000A01u : 0x000B02u) << i;
        EXPECT_EQ(recorder.delivered[i].count, 1 + i % 3) << i;
        EXPECT_EQ(recorder.delivered[i].firstId, 1000 * i) << i;
        EXPECT_EQ(recorder.threads[i], "GvEventNotifier");
    }
}

TEST_F(EventNotifier, MoreThanThirtyThreeRecordsAreCutToThirtyThree)
{
    auto events = Events(40, 1);
    notifier.Enqueue(7, events.data(), uint32_t(events.size()));
    ASSERT_TRUE(recorder.WaitUntil(1));
    std::lock_guard guard(recorder.mutex);
    EXPECT_EQ(recorder.delivered[0].count, 33u);
}

// While a callback is stuck, 1024 batches may wait; what comes beyond is
// dropped with a single trace line, and the rest is delivered in order once
// the callback returns.
TEST_F(EventNotifier, PendingBatchesAreBoundedAndTheDropIsTracedOnce)
{
    {
        // The lines outlive a single test run, and leftovers from a repeated run would spoil the
        // count of drops.
        std::lock_guard guard(traceMutex);
        traceLines.clear();
    }
    TcSetTraceSink(&CollectTrace, nullptr);
    {
        std::lock_guard guard(recorder.mutex);
        recorder.gateOpen = false;
    }
    auto one = Events(1, 0);
    notifier.Enqueue(1, one.data(), 1); // taken off the queue, stuck in the callback
    {
        std::unique_lock lock(recorder.mutex);
        // Only when the first batch sits in the callback has it left the queue; filling the queue
        // earlier could count it against the bound.
        ASSERT_TRUE(recorder.changed.wait_for(lock, 20s, [&] { return recorder.blocked; }));
    }
    for (uint32_t i = 1; i <= cTcEventNotifier::kMaxPending + 5; ++i) {
        // One buffer serves all batches, so the ids checked at the end come out right only if
        // Enqueue copies the records.
        one[0].Id = i;
        notifier.Enqueue(1, one.data(), 1);
    }
    EXPECT_EQ(notifier.PendingCount(), cTcEventNotifier::kMaxPending);
    {
        std::lock_guard guard(recorder.mutex);
        recorder.gateOpen = true;
        recorder.changed.notify_all();
    }
    // The stuck batch with id 0 plus the full queue: with a bound of 1024, 1025 deliveries.
    ASSERT_TRUE(recorder.WaitUntil(1 + cTcEventNotifier::kMaxPending));
    TcSetTraceSink(nullptr, nullptr);
    {
        std::lock_guard guard(recorder.mutex);
        ASSERT_EQ(recorder.delivered.size(), 1 + cTcEventNotifier::kMaxPending);
        // Ids running from 0 without a gap show that the five newest batches were dropped and none
        // of those already waiting.
        for (uint32_t i = 0; i < recorder.delivered.size(); ++i)
            ASSERT_EQ(recorder.delivered[i].firstId, i);
    }
    std::lock_guard guard(traceMutex);
    size_t drops = 0;
    for (const std::string& line : traceLines)
        drops += line.find("camera events dropped") != std::string::npos;
    // Five batches were dropped, yet one line is expected: the trace marks the start of dropping,
    // not each loss.
    EXPECT_EQ(drops, 1u);
}
