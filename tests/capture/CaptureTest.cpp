// The camera's capture against a scripted session: hand-back order, waiters,
// the end of a capture and a receiver that fails.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "FakeCaptureSession.h"
#include "StatusTesting.h"
#include "capture/Capture.h"

using namespace std::chrono_literals;

namespace {

// What the callbacks saw, in order.
struct Handed {
    std::mutex mutex;
    std::vector<std::pair<sTcFrame*, eTcError>> frames;
    std::vector<int> stopsSeen; // the session's stream stops at each callback
};

Handed* handed = nullptr;
FakeCaptureSession* current = nullptr;

void Record(sTcFrame* frame)
{
    std::lock_guard guard(handed->mutex);
    handed->frames.emplace_back(frame, frame->Status);
    handed->stopsSeen.push_back(current->stops);
}

class Capture : public ::testing::Test {
protected:
    void SetUp() override
    {
        handed = &log;
        current = &session;
    }
    template <class F>
    auto Locked(F&& operation)
    {
        cTcLockGuard guard(cameraLock);
        return operation();
    }

    void TearDown() override
    {
        // Whatever a test left queued comes back before the looper stops.
        Locked([&] { return capture.QueueClear(); }).Ignore();
        capture.WaitDrained();
    }
    tTcStatus Start()
    {
        return Locked([&] { return capture.Start(1); });
    }
    tTcStatus Queue(sTcFrame& frame, TcFrameDoneCallback callback = Record)
    {
        return Locked([&] { return capture.QueueFrame(&frame, callback); });
    }
    size_t HandedCount()
    {
        std::lock_guard guard(log.mutex);
        return log.frames.size();
    }

    Handed log;
    FakeCaptureSession session;
    cTcLocker cameraLock{{"camera", eTcLockLevel::Camera}};
    cTcCapture capture{session, cameraLock};
};

TEST_F(Capture, StartRefusalsLeaveCaptureStopped)
{
    struct Case {
        const char* what;
        bool open;
        bool alive;
        tTcStatus streamStart;
        uint32_t expected;
    } cases[] = {
        {"not open", false, true, tTcStatus::Success, TcErrBadSequence},
        {"not answering", true, false, tTcStatus::Success, TcErrUnplugged},
        {"stream refused", true, true, tTcStatus::AccessDenied, TcErrAccessDenied},
    };
    for (const Case& c : cases) {
        session.open = c.open;
        session.alive = c.alive;
        session.startResult = c.streamStart;
        EXPECT_EQ(Start(), c.expected) << c.what;
        EXPECT_EQ(capture.Mode(), 0u) << c.what;
    }
    session.open = session.alive = true;
    session.startResult = tTcStatus::Success;
    ASSERT_EQ(Start(), 0u);
    EXPECT_EQ(Start(), TcErrBadSequence) << "already started";
    EXPECT_EQ(Locked([&] { return capture.Start(0); }), TcErrBadSequence);
}

TEST_F(Capture, EveryWaiterSeesItsFrameBackAlthoughTheSlotIsTakenAgain)
{
    ASSERT_EQ(Start(), 0u);
    static sTcFrame first{}, second{};
    ASSERT_EQ(Queue(first, nullptr), 0u);
    std::vector<std::future<tTcStatus>> waiters;
    for (int i = 0; i < 3; ++i)
        waiters.push_back(
            std::async(std::launch::async, [&] { return capture.WaitForFrame(&first, 0); }));
    // Let them all wait, then hand the frame back and fill its slot again at
    // once: the slot's generation, not the map alone, releases them.
    std::this_thread::sleep_for(50ms);
    {
        cTcLockGuard guard(cameraLock);
        ASSERT_TRUE(session.Complete());
        while (capture.WaitForFrame(&first, 1) != TcErrNotFound) {
        }
        ASSERT_EQ(capture.QueueFrame(&second, nullptr), 0u);
    }
    for (auto& waiter : waiters) {
        ASSERT_EQ(waiter.wait_for(10s), std::future_status::ready);
        EXPECT_EQ(waiter.get(), 0u);
    }
    EXPECT_EQ(capture.WaitForFrame(&first, 0), TcErrNotFound) << "a late waiter";
    EXPECT_EQ(capture.WaitForFrame(&second, 30), TcErrTimeout);
}

TEST_F(Capture, EndedCaptureStopsItsStreamOnlyAfterTheLastCallback)
{
    ASSERT_EQ(Start(), 0u);
    static sTcFrame frames[4];
    for (sTcFrame& frame : frames)
        ASSERT_EQ(Queue(frame), 0u);
    ASSERT_EQ(Locked([&] { return capture.End(); }), 0u);
    static sTcFrame late{};
    EXPECT_EQ(Queue(late), TcErrBadSequence);
    EXPECT_EQ(capture.Mode(), 1u) << "ending, not ended";
    while (session.Complete()) {
    }
    capture.WaitDrained();
    EXPECT_EQ(capture.Mode(), 0u);
    EXPECT_EQ(session.stops.load(), 1);
    std::lock_guard guard(log.mutex);
    ASSERT_EQ(log.frames.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(log.frames[i].first, &frames[i]);
        EXPECT_EQ(log.stopsSeen[i], 0) << "stream stopped before callback " << i;
    }
}

TEST_F(Capture, FailedReceiverHandsEveryQueuedFrameBackCancelledAndCaptureGoesOn)
{
    ASSERT_EQ(Start(), 0u);
    static sTcFrame frames[3];
    for (sTcFrame& frame : frames)
        ASSERT_EQ(Queue(frame), 0u);
    session.Fail();
    capture.WaitDrained();
    {
        std::lock_guard guard(log.mutex);
        ASSERT_EQ(log.frames.size(), 3u);
        for (auto& [frame, status] : log.frames)
            EXPECT_EQ(status, TcErrCancelled);
    }
    // The looper still runs: with the receiver back, frames flow again.
    session.gone = false;
    static sTcFrame again{};
    ASSERT_EQ(Queue(again), 0u);
    ASSERT_TRUE(session.Complete());
    capture.WaitDrained();
    EXPECT_EQ(HandedCount(), 4u);
}

TEST_F(Capture, WakeWithNothingToTakeLeavesNoPendingFrameBehind)
{
    ASSERT_EQ(Start(), 0u);
    // A wake left by an abort that found nothing meets the next frame on
    // its way: the looper must go on waiting for it, not call it drained.
    session.done.Wake();
    static sTcFrame frame{};
    ASSERT_EQ(Queue(frame), 0u);
    std::this_thread::sleep_for(50ms); // the looper takes the wake meanwhile
    ASSERT_TRUE(session.Complete());
    auto drained = std::async(std::launch::async, [&] { capture.WaitDrained(); });
    ASSERT_EQ(drained.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(HandedCount(), 1u);
}

TEST_F(Capture, NullImageBufferWithASizeIsRefused)
{
    ASSERT_EQ(Start(), 0u);
    static sTcFrame frame{};
    frame.ImageBufferSize = 16;
    EXPECT_EQ(Queue(frame), TcErrBadParameter);
    frame.ImageBufferSize = 0;
    EXPECT_EQ(Queue(frame), 0u);
}

} // namespace
