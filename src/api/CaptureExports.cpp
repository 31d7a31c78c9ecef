// Capture exports: queueing frames, waiting for them, starting and ending.
#include "api/CameraCall.h"
#include "core/Trace.h"

namespace {

constexpr uint32_t kWaitForever = 0xFFFFFFFFu;

} // namespace

extern "C" {

eTcError TcCaptureStart(hTcCamera camera)
{
    return TcCameraCall(camera, [](pTcCamera& held) { return held.CaptureStart(1); });
}

eTcError TcCaptureEnd(hTcCamera camera)
{
    return TcCameraCall(camera, [](pTcCamera& held) { return held.CaptureEnd(); });
}

eTcError TcCaptureQuery(hTcCamera camera, uint32_t* isStarted)
{
    return TcCameraCall(camera, {isStarted},
                        [&](pTcCamera& held) { return held.CaptureQuery(*isStarted); });
}

eTcError TcCaptureQueueFrame(hTcCamera camera, sTcFrame* frame, TcFrameDoneCallback callback)
{
    return TcCameraCall(camera, {frame},
                        [&](pTcCamera& held) { return held.QueueFrame(frame, callback); });
}

eTcError TcCaptureQueueClear(hTcCamera camera)
{
    cTcCameraHold hold(camera);
    if (hold.Refusal().Failed())
        return TcFold(hold.Refusal());
    tTcStatus cleared =
        TcLockedCall(hold.Camera(), [](pTcCamera& held) { return held.QueueClear(); });
    // Returns once every callback has run, with the camera lock released so
    // that callbacks may call the library. Not from a callback: the frames
    // come back on that very thread after it returns.
    if (cleared.Ok() && !hold.Camera().IsFrameCallbackThread())
        hold.Camera().WaitDrained();
    return TcFold(cleared);
}

eTcError TcCaptureWaitForFrameDone(hTcCamera camera, sTcFrame* frame, uint32_t timeout)
{
    cTcCameraHold hold(camera);
    if (hold.Refusal().Failed())
        return TcFold(hold.Refusal());
    if (!frame)
        return TcErrBadParameter;
    // Only the frame callback thread completes frames: it cannot wait for one.
    if (hold.Camera().IsFrameCallbackThread()) {
        Report("Deadlock!  You cannot call this Tessra function from your frame callback.");
        return TcErrBadSequence;
    }
    uint32_t limit = timeout == kWaitForever ? 0 : timeout;
    tTcStatus result = TcLockedCall(
        hold.Camera(), [&](pTcCamera& held) { return held.WaitForFrameDone(frame, limit); });
    // A frame that is not queued (done already, or never queued) is done.
    return result == tTcStatus::NotFound ? TcErrNone : TcFold(result);
}

eTcError TcCaptureAdjustPacketSize(hTcCamera camera, uint32_t maximumPacketSize)
{
    return TcCameraCall(camera,
                        [&](pTcCamera& held) { return held.AdjustPacketSize(maximumPacketSize); });
}

} // extern "C"
