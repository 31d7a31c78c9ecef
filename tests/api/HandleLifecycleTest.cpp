// Closing a handle against calls in flight, frames being waited for, the
// frame-callback thread and the library's own shutdown.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "FakeCamera.h"
#include "StatusTesting.h"
#include "core/Trace.h"
#include "tessra.h"

using namespace std::chrono_literals;

namespace {

class HandleLifecycle : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(TcInitializeNoDiscovery(), TcErrNone); }
    void TearDown() override { TcUnInitialize(); }
    FakeCamera camera{0xabcdef};
};

} // namespace

TEST_F(HandleLifecycle, CloseWaitsForACallInFlightAndRefusesNewOnes)
{
    hTcCamera handle = camera.Register();
    ASSERT_NE(handle, nullptr);
    auto inFlight = std::async(std::launch::async, [&] {
        uint32_t value = 0;
        return TcAttrUint32Get(handle, "Width", &value);
    });
    // Once the gate is entered, the call is known to be inside the camera. Starting the close
    // earlier could let it win the race, and the call would then be refused instead of waited for.
    ASSERT_EQ(camera.gateEntered.Wait(5000), 0u);

    auto closing = std::async(std::launch::async, [&] { return TcCameraClose(handle); });
    // The close has begun once new calls are refused. (Asked through a call
    // that does not take the camera lock, which the call in flight holds.)
    while (TcCameraEventCallbackUnRegister(handle, nullptr) != TcErrBadHandle)
        std::this_thread::sleep_for(1ms);
    // With the gate still shut, the close must be waiting, and the flag shows that it has not
    // reached the camera's Close yet.
    EXPECT_EQ(closing.wait_for(100ms), std::future_status::timeout);
    EXPECT_FALSE(camera.closed);

    camera.gate.Set();
    EXPECT_EQ(inFlight.get(), TcErrNone);
    EXPECT_EQ(closing.get(), TcErrNone);
    EXPECT_TRUE(camera.closed);
    EXPECT_EQ(TcCameraClose(handle), TcErrBadHandle); // never closed twice
}

TEST_F(HandleLifecycle, CloseReleasesAWaiterBlockedOnAFrame)
{
    hTcCamera handle = camera.Register();
    sTcFrame frame{};
    ASSERT_EQ(TcCaptureQueueFrame(handle, &frame, nullptr), TcErrNone);
    auto waiter = std::async(std::launch::async,
                             [&] { return TcCaptureWaitForFrameDone(handle, &frame, 0); });
    EXPECT_EQ(waiter.wait_for(50ms), std::future_status::timeout);
    EXPECT_EQ(TcCameraClose(handle), TcErrNone);
    // A frame that ends by cancellation still completes its wait with success; the outcome is in
    // its Status. In the fake only QueueClear sets TcErrCancelled, so this also shows that closing
    // clears the queue. With a limit of 0, nothing else here would have ended the wait.
    EXPECT_EQ(waiter.get(), TcErrNone);
    EXPECT_EQ(frame.Status, TcErrCancelled);
}

namespace {

void CaptureLine(const char* line, void* context)
{
    static_cast<std::vector<std::string>*>(context)->emplace_back(line);
}

} // namespace

TEST_F(HandleLifecycle, FrameCallbackThreadCannotWaitOrClose)
{
    hTcCamera handle = camera.Register();
    std::vector<std::string> lines;
    TcSetTraceSink(&CaptureLine, &lines);
    sTcFrame frame{};
    eTcError waited = TcErrNone;
    eTcError closed = TcErrNone;
    std::thread callback([&] {
        // Has to be set before the calls below, because IsFrameCallbackThread compares against it.
        camera.callbackThread = std::this_thread::get_id();
        TcCaptureQueueFrame(handle, &frame, nullptr);
        // The frame is queued and the limit is 0, so without the refusal this wait would block for
        // good.
        waited = TcCaptureWaitForFrameDone(handle, &frame, 0);
        closed = TcCameraClose(handle);
    });
    callback.join();
    // Taken out before the lines are read and before the vector goes out of scope.
    TcSetTraceSink(nullptr, nullptr);
    EXPECT_EQ(waited, TcErrBadSequence);
    EXPECT_EQ(closed, TcErrBadSequence);
    // One line for each of the two refused calls, the wait and the close; queueing a frame adds
    // none.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0],
              "Tc<D> Deadlock!  You cannot call this Tessra function from your frame callback.\n");
    // The refused close left the handle working.
    camera.callbackThread = {};
    EXPECT_EQ(TcAttrExists(handle, "Known"), TcErrNone);
    EXPECT_EQ(TcCameraClose(handle), TcErrNone);
}

TEST_F(HandleLifecycle, UnInitialiseClosesOpenCameras)
{
    hTcCamera handle = camera.Register();
    TcUnInitialize();
    EXPECT_TRUE(camera.closed);
    ASSERT_EQ(TcInitializeNoDiscovery(), TcErrNone);
    // Initialising again does not revive a handle from before the shutdown.
    EXPECT_EQ(TcAttrExists(handle, "Known"), TcErrBadHandle);
    // The id can be opened again: it has no handle any more.
    EXPECT_NE(camera.Register(), nullptr);
}

TEST_F(HandleLifecycle, ManyCallersAndOneCloseEndCleanly)
{
    hTcCamera handle = camera.Register();
    std::atomic<int> finished{0};
    std::vector<std::thread> callers;
    for (int i = 0; i < 4; ++i) {
        callers.emplace_back([&] {
            // The callers go on until the close makes the handle unknown, so getting past the
            // joins shows that no call was left stuck.
            while (TcAttrExists(handle, "Known") == TcErrNone) {
                char buffer[4];
                TcAttrStringGet(handle, "Known", buffer, sizeof buffer, nullptr);
            }
            ++finished;
        });
    }
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(TcCameraClose(handle), TcErrNone);
    for (std::thread& caller : callers)
        caller.join();
    EXPECT_EQ(finished.load(), 4);
}
