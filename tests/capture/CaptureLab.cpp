/*
 * Opens a simulated camera through the public interface and records what its frame callbacks
 * report, so that a test can wait for them from its own thread. Open sets the handle that the
 * other camera helpers use, and TearDown closes it before shutting the library down. Only the
 * stream counters are reached through internals, with the handle held meanwhile.
 */
#include "CaptureLab.h"

#include <cstdlib>
#include <pthread.h>
#include <thread>

#include "api/GigECamera.h"
#include "api/Library.h"
#include "gige/stream/StreamReceiver.h"

namespace capturelab {

void CallbackLog::Callback(sTcFrame* frame)
{
    Record(frame, frame->Status);
}

void CallbackLog::Record(sTcFrame* frame, eTcError status)
{
    auto* log = static_cast<CallbackLog*>(frame->Context[0]);
    // Linux thread names have at most 15 characters and a terminator.
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    {
        std::lock_guard guard(log->mutex);
        log->statuses.push_back(status);
        ++log->perFrame[frame];
        // Once false it stays false, so a single callback on another thread is remembered.
        log->onCallbackThread = log->onCallbackThread && std::string(name) == "TcFmLoop";
    }
    log->changed.notify_all();
}

size_t CallbackLog::Count()
{
    std::lock_guard guard(mutex);
    return statuses.size();
}

// count is the total since the log began, so a number already reached returns at once.
bool CallbackLog::WaitFor(size_t count, std::chrono::milliseconds limit)
{
    std::unique_lock guard(mutex);
    return changed.wait_for(guard, limit, [&] { return statuses.size() >= count; });
}

// The record points into buffer's heap memory. Moving a Frame keeps that pointer good; a copy
// would still point at the original's buffer.
Frame::Frame(CallbackLog* log, uint32_t bytes) : buffer(bytes)
{
    record.ImageBuffer = buffer.data();
    record.ImageBufferSize = bytes;
    record.Context[0] = log;
}

// Each call fills a vector of its own and later calls leave it alone, so record addresses stay
// valid while frames are queued.
std::vector<Frame>& CaptureLab::MakeFrames(size_t count, CallbackLog* log, uint32_t bytes)
{
    std::vector<Frame>& made = ownedFrames.emplace_back();
    for (size_t i = 0; i < count; ++i)
        made.emplace_back(log, bytes);
    return made;
}

void CaptureLab::TearDown()
{
    if (camera) {
        EXPECT_EQ(TcCameraClose(camera), TcErrNone);
    }
    TcUnInitialize();
}

void CaptureLab::Open(const char* profile, eTcAccess access, const std::vector<std::string>& faults)
{
    added = lab.addCamera("cam1", profile, "", faults);
    ASSERT_EQ(TcInitialize(), TcErrNone);
    ASSERT_TRUE(labsupport::WaitForCount(1, 10s));
    ASSERT_EQ(TcCameraOpen(labsupport::IdOf(added), access, &camera), TcErrNone);
    if (access == TcAccessMaster)
        SetGeometry(64, 48);
}

// The offsets go to 0 first, because an old one could leave too little room for the new size.
void CaptureLab::SetGeometry(uint32_t width, uint32_t height, uint32_t x, uint32_t y)
{
    ASSERT_EQ(TcAttrUint32Set(camera, "RegionX", 0), TcErrNone);
    ASSERT_EQ(TcAttrUint32Set(camera, "RegionY", 0), TcErrNone);
    ASSERT_EQ(TcAttrUint32Set(camera, "Width", width), TcErrNone);
    ASSERT_EQ(TcAttrUint32Set(camera, "Height", height), TcErrNone);
    ASSERT_EQ(TcAttrUint32Set(camera, "RegionX", x), TcErrNone);
    ASSERT_EQ(TcAttrUint32Set(camera, "RegionY", y), TcErrNone);
}

bool ThroughPacketRing()
{
    const char* wanted = std::getenv("TESSRA_PACKET_RING");
    return wanted && std::string(wanted) == "1";
}

void CaptureLab::Stream()
{
    ASSERT_EQ(TcCaptureStart(camera), TcErrNone);
    ASSERT_EQ(TcCommandRun(camera, "AcquisitionStart"), TcErrNone);
}

tTcStatus CaptureLab::Command(const char* name)
{
    return tTcStatus::FromCode(TcCommandRun(camera, name));
}

namespace {

// Runs use(session) on the camera's session under the camera lock.
template <class Use>
bool OnSession(hTcCamera camera, Use&& use)
{
    pTcCamera* held = nullptr;
    if (TcLibrary().Handles().Acquire(camera, held).Failed())
        return false;
    // Null for another kind of camera; the handle is still released below.
    auto* gige = dynamic_cast<cTcGigECamera*>(held);
    bool done = gige && gige->Locked([&](pTcCamera&) { return use(gige->Session()); });
    TcLibrary().Handles().Release(camera);
    return done;
}

} // namespace

void CaptureLab::Stats(sTcStreamStats& stats)
{
    ASSERT_TRUE(OnSession(camera, [&](cTcGigESession& session) {
        return session.GetStreamStats(stats);
    })) << "no stream receiver";
}

void CaptureLab::SetMulticast(bool on)
{
    ASSERT_EQ(TcAttrEnumSet(camera, "MulticastEnable", on ? "On" : "Off"), TcErrNone);
}

} // namespace capturelab
