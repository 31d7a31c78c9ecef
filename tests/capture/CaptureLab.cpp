#include "CaptureLab.h"

#include <pthread.h>
#include <thread>

#include "api/GigECamera.h"
#include "api/Library.h"
#include "gige/stream/StreamReceiver.h"

namespace capturelab {

void CallbackLog::Callback(sTcFrame* frame)
{
    auto* log = static_cast<CallbackLog*>(frame->Context[0]);
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    {
        std::lock_guard guard(log->mutex);
        log->statuses.push_back(frame->Status);
        ++log->perFrame[frame];
        log->onCallbackThread = log->onCallbackThread && std::string(name) == "TcFmLoop";
    }
    log->changed.notify_all();
}

size_t CallbackLog::Count()
{
    std::lock_guard guard(mutex);
    return statuses.size();
}

bool CallbackLog::WaitFor(size_t count, std::chrono::milliseconds limit)
{
    std::unique_lock guard(mutex);
    return changed.wait_for(guard, limit, [&] { return statuses.size() >= count; });
}

Frame::Frame(CallbackLog* log, uint32_t bytes) : buffer(bytes)
{
    record.ImageBuffer = buffer.data();
    record.ImageBufferSize = bytes;
    record.Context[0] = log;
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

void CaptureLab::SetGeometry(uint32_t width, uint32_t height, uint32_t x, uint32_t y)
{
    ASSERT_EQ(TcAttrUint32Set(camera, "RegionX", 0), TcErrNone);
    ASSERT_EQ(TcAttrUint32Set(camera, "RegionY", 0), TcErrNone);
    ASSERT_EQ(TcAttrUint32Set(camera, "Width", width), TcErrNone);
    ASSERT_EQ(TcAttrUint32Set(camera, "Height", height), TcErrNone);
    ASSERT_EQ(TcAttrUint32Set(camera, "RegionX", x), TcErrNone);
    ASSERT_EQ(TcAttrUint32Set(camera, "RegionY", y), TcErrNone);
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

void CaptureLab::Stats(sTcStreamStats& stats)
{
    pTcCamera* held = nullptr;
    ASSERT_TRUE(TcLibrary().Handles().Acquire(camera, held).Ok());
    auto* gige = dynamic_cast<cTcGigECamera*>(held);
    bool known = gige && gige->Session().GetStreamStats(stats);
    TcLibrary().Handles().Release(camera);
    ASSERT_TRUE(known) << "no stream receiver";
}

} // namespace capturelab
