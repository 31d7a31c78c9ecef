// Queueing, waiting, clearing and ending capture on simulated cameras
// through the public interface.
#include <algorithm>
#include <atomic>
#include <future>
#include <thread>

#include "CaptureLab.h"
#include "core/Trace.h"

using namespace capturelab;

namespace {

// The queue takes 100 frames. One more is refused as full and a record already in it as out of
// sequence, and neither refusal disturbs the frames that are queued.
TEST_F(CaptureLab, HundredFramesQueueTheNextWaitsForASlotAndNoRecordTwice)
{
    Open();
    ASSERT_EQ(TcCaptureStart(camera), TcErrNone);
    // 3072 bytes hold exactly one 64 x 48 image at 8 bits a pixel.
    auto& frames = MakeFrames(101, &log, 64 * 48);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(TcCaptureQueueFrame(camera, &frames[i].record, CallbackLog::Callback), TcErrNone)
            << i;
    // The camera does not acquire yet, so no slot can come free during these checks.
    EXPECT_EQ(TcCaptureQueueFrame(camera, &frames[100].record, CallbackLog::Callback),
              TcErrQueueFull);
    // The queue is still full, so this also shows that a duplicate is reported ahead of the
    // missing slot.
    EXPECT_EQ(TcCaptureQueueFrame(camera, &frames[7].record, CallbackLog::Callback),
              TcErrBadSequence);

    ASSERT_EQ(TcCommandRun(camera, "AcquisitionStart"), TcErrNone);
    ASSERT_TRUE(log.WaitFor(1));
    // One callback has run, so a slot is free for the frame refused before.
    EXPECT_EQ(TcCaptureQueueFrame(camera, &frames[100].record, CallbackLog::Callback), TcErrNone);
    ASSERT_TRUE(log.WaitFor(101, 60s));
    std::lock_guard guard(log.mutex);
    EXPECT_EQ(log.perFrame.size(), 101u);
    EXPECT_EQ(log.perFrame[&frames[7].record], 1) << "the refused second queueing left no trace";
    EXPECT_TRUE(log.onCallbackThread);
    for (eTcError status : log.statuses)
        EXPECT_EQ(status, TcErrNone);
}

// Ending capture with frames pending returns without waiting for them. Until the last is
// delivered, capture still counts as started but takes no new frame.
TEST_F(CaptureLab, EndWithFramesPendingDeliversThemAllThenCaptureIsOver)
{
    Open();
    ASSERT_EQ(TcCaptureStart(camera), TcErrNone);
    auto& frames = MakeFrames(4, &log);
    for (Frame& frame : frames)
        ASSERT_EQ(TcCaptureQueueFrame(camera, &frame.record, CallbackLog::Callback), TcErrNone);
    ASSERT_EQ(TcCaptureEnd(camera), TcErrNone);
    Frame& late = MakeFrame(&log);
    EXPECT_EQ(TcCaptureQueueFrame(camera, &late.record, CallbackLog::Callback), TcErrBadSequence);
    uint32_t started = 0;
    ASSERT_EQ(TcCaptureQuery(camera, &started), TcErrNone);
    EXPECT_EQ(started, 1u) << "frames are still pending";

    // Acquisition starts only after the end was asked for, so all four frames were surely pending
    // then, and they must come back filled, not cancelled.
    ASSERT_EQ(TcCommandRun(camera, "AcquisitionStart"), TcErrNone);
    ASSERT_TRUE(log.WaitFor(4));
    // The capture ends just after the last callback: give it a moment.
    auto until = labsupport::Clock::now() + 10s;
    while (TcCaptureQuery(camera, &started) == TcErrNone && started == 1 &&
           labsupport::Clock::now() < until)
        std::this_thread::sleep_for(5ms);
    EXPECT_EQ(started, 0u);
    EXPECT_EQ(TcCaptureQueueFrame(camera, &late.record, CallbackLog::Callback), TcErrBadSequence);
    std::lock_guard guard(log.mutex);
    EXPECT_EQ(log.statuses, std::vector<eTcError>(4, TcErrNone));
}

// The camera never acquires, so cancelling is the only way out for these frames. There is no
// WaitFor before the check, because the clear itself must have waited for the callbacks.
TEST_F(CaptureLab, ClearReturnsOnlyAfterEveryCallbackRanCancelled)
{
    Open();
    ASSERT_EQ(TcCaptureStart(camera), TcErrNone);
    auto& frames = MakeFrames(5, &log);
    for (Frame& frame : frames)
        ASSERT_EQ(TcCaptureQueueFrame(camera, &frame.record, CallbackLog::Callback), TcErrNone);
    ASSERT_EQ(TcCaptureQueueClear(camera), TcErrNone);
    std::lock_guard guard(log.mutex);
    EXPECT_EQ(log.statuses, std::vector<eTcError>(5, TcErrCancelled));
}

// A live view clears on stop and queues on restart: a clear concerns only
// the frames queued when it is called, even when none was.
TEST_F(CaptureLab, AFrameQueuedRightAfterAClearOfAnEmptyQueueIsFilled)
{
    Open();
    ASSERT_EQ(TcCaptureStart(camera), TcErrNone);
    constexpr size_t kTries = 20;
    auto& frames = MakeFrames(kTries, &log);
    // Repeated because a clear that lingered after returning would catch the next frame only with
    // unlucky timing.
    for (size_t i = 0; i < kTries; ++i) {
        ASSERT_EQ(TcCaptureQueueClear(camera), TcErrNone);
        ASSERT_EQ(TcCaptureQueueFrame(camera, &frames[i].record, CallbackLog::Callback), TcErrNone);
        if (i == 0) {
            ASSERT_EQ(TcCommandRun(camera, "AcquisitionStart"), TcErrNone);
        }
        // Empties the queue for the next clear. A frame cancelled by mistake is counted here too
        // and shows up in the statuses below.
        ASSERT_TRUE(log.WaitFor(i + 1));
    }
    std::lock_guard guard(log.mutex);
    EXPECT_EQ(log.statuses, std::vector<eTcError>(kTries, TcErrNone));
}

// One record, queued again from its own callback, carries a whole stream.
std::atomic<int> requeued{0};
// A callback receives only the frame, so the handle reaches it through this global, which must be
// set before the frame is queued.
hTcCamera requeueCamera = nullptr;
// The counter rises only for filled frames: callbacks 1 to 9 queue the record again and the 10th
// stops, as 10 < 10 is false. A cancelled frame is not queued again, so a clear ends the chain as
// well.
void Requeue(sTcFrame* frame)
{
    eTcError status = frame->Status;
    if (status == TcErrNone && ++requeued < 10) {
        EXPECT_EQ(TcCaptureQueueFrame(requeueCamera, frame, Requeue), TcErrNone);
    }
    CallbackLog::Record(frame, status);
}

TEST_F(CaptureLab, CallbackThatRequeuesItsFrameKeepsASingleFrameStreamGoing)
{
    Open();
    Stream();
    requeueCamera = camera;
    Frame& frame = MakeFrame(&log);
    ASSERT_EQ(TcCaptureQueueFrame(camera, &frame.record, Requeue), TcErrNone);
    ASSERT_TRUE(log.WaitFor(10));
    ASSERT_EQ(TcCaptureQueueClear(camera), TcErrNone); // the last callback has returned
    std::lock_guard guard(log.mutex);
    EXPECT_EQ(log.statuses, std::vector<eTcError>(10, TcErrNone));
}

// A limit of 0 means no limit. Waiting for a frame that is not queued returns at once, a queued
// one runs into its 50 ms, and an endless wait ends with the clear.
TEST_F(CaptureLab, WaitsForFramesThatAreNotQueuedOrNeverComplete)
{
    Open();
    ASSERT_EQ(TcCaptureStart(camera), TcErrNone); // the camera does not acquire
    Frame& never = MakeFrame(&log);
    EXPECT_EQ(TcCaptureWaitForFrameDone(camera, &never.record, 0), TcErrNone);
    ASSERT_EQ(TcCaptureQueueFrame(camera, &never.record, nullptr), TcErrNone);
    EXPECT_EQ(TcCaptureWaitForFrameDone(camera, &never.record, 50), TcErrTimeout);
    // A waiter without limit is released by the clear.
    auto waiter = std::async(std::launch::async,
                             [&] { return TcCaptureWaitForFrameDone(camera, &never.record, 0); });
    // Gives the waiter time to be inside its call. If the clear came first, the wait would return
    // merely because the frame was no longer queued.
    ASSERT_EQ(waiter.wait_for(100ms), std::future_status::timeout);
    ASSERT_EQ(TcCaptureQueueClear(camera), TcErrNone);
    ASSERT_EQ(waiter.wait_for(20s), std::future_status::ready);
    // The wait reports only that the frame is done; that it was cancelled stands in the record.
    EXPECT_EQ(waiter.get(), TcErrNone);
    EXPECT_EQ(never.record.Status, TcErrCancelled);
}

std::vector<std::string>* traced = nullptr;
std::mutex tracedMutex;
// Lines also come from the callback thread, hence the mutex. traced must point to a living vector
// for as long as this sink is set.
void Keep(const char* line, void*)
{
    std::lock_guard guard(tracedMutex);
    traced->push_back(line);
}
std::atomic<eTcError> waitedInCallback{TcErrNone};
// Waiting here for the frame whose callback is running could never end, so the library has to
// refuse. The log entry comes last, so that WaitFor(1) means both calls have returned.
void WaitInCallback(sTcFrame* frame)
{
    waitedInCallback = TcCaptureWaitForFrameDone(requeueCamera, frame, 0);
    TcUnInitialize(); // would join this very thread
    CallbackLog::Callback(frame);
}

TEST_F(CaptureLab, WaitAndUnInitializeFromTheFrameCallbackAreRefusedWithTheDeadlockMessage)
{
    std::vector<std::string> lines;
    traced = &lines;
    TcSetTraceSink(Keep, nullptr);
    Open();
    Stream();
    requeueCamera = camera;
    Frame& frame = MakeFrame(&log);
    ASSERT_EQ(TcCaptureQueueFrame(camera, &frame.record, WaitInCallback), TcErrNone);
    ASSERT_TRUE(log.WaitFor(1));
    ASSERT_EQ(TcCaptureQueueClear(camera), TcErrNone); // the callback has returned
    // Taken away before lines goes out of scope, so that nothing traced in TearDown reaches it.
    TcSetTraceSink(nullptr, nullptr);
    EXPECT_EQ(waitedInCallback.load(), TcErrBadSequence);
    uint32_t started = 0;
    EXPECT_EQ(TcCaptureQuery(camera, &started), TcErrNone) << "the library still runs";
    std::lock_guard guard(tracedMutex);
    // One message from the wait and one from TcUnInitialize.
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         "Tc<D> Deadlock!  You cannot call this Tessra function from your frame "
                         "callback.\n"),
              2);
}

// A camera unplugged with frames pending: whatever the application does
// next returns, and every frame comes back exactly once.
TEST_F(CaptureLab, UnpluggedCameraHandsEveryQueuedFrameBackAndNothingHangs)
{
    enum Action { kClose, kClear, kEnd, kWait };
    for (Action action : {kClose, kClear, kEnd, kWait}) {
        SCOPED_TRACE(action);
        // Kept by the fixture, since frames still queued after a failed check point at it until
        // the close.
        CallbackLog& pendingLog = roundLogs.emplace_back();
        Open();
        // At two images a second the next is due 500 ms after the first, which leaves time to
        // queue four frames and pull the plug.
        ASSERT_EQ(TcAttrFloat32Set(camera, "FrameRate", 2.0f), TcErrNone);
        Stream();
        Frame& first = MakeFrame(&log);
        ASSERT_EQ(TcCaptureQueueFrame(camera, &first.record, CallbackLog::Callback), TcErrNone);
        ASSERT_TRUE(log.WaitFor(1)) << "the stream runs";
        auto& pending = MakeFrames(4, &pendingLog);
        for (Frame& frame : pending)
            ASSERT_EQ(TcCaptureQueueFrame(camera, &frame.record, CallbackLog::Callback), TcErrNone);
        ASSERT_EQ(Fault("unplug").rfind("ok", 0), 0u);
        // Runs on a thread of its own so that a call that hangs is noticed by the wait below.
        auto done = std::async(std::launch::async, [&] {
            switch (action) {
            case kClose:
                return TcCameraClose(camera);
            case kClear:
                return TcCaptureQueueClear(camera);
            case kEnd:
                return TcCaptureEnd(camera);
            case kWait:
                for (Frame& frame : pending)
                    TcCaptureWaitForFrameDone(camera, &frame.record, 0);
                return TcErrNone;
            }
            return TcErrInternalFault;
        });
        ASSERT_EQ(done.wait_for(60s), std::future_status::ready);
        // Only the close has its result checked; the others just have to return. The handle is
        // cleared so that TearDown does not close it again.
        if (action == kClose) {
            EXPECT_EQ(done.get(), TcErrNone);
            camera = nullptr;
        }
        // The frames must come back after each action, but their status is left open.
        ASSERT_TRUE(pendingLog.WaitFor(4, 60s));
        {
            std::lock_guard guard(pendingLog.mutex);
            for (Frame& frame : pending)
                EXPECT_EQ(pendingLog.perFrame[&frame.record], 1);
        }
        // Called by hand so that the next round's Open starts with the library shut down. The test
        // framework calls it once more at the end, where the null handle skips the close.
        TearDown();
        lab.removeCamera("cam1");
        camera = nullptr;
        // The next round waits for one entry in this log, and an old one would let it pass before
        // its stream runs.
        log.statuses.clear();
    }
}

} // namespace
