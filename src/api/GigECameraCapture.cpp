// The capture operations of a GigE camera: the connection checks of the
// exports, then the camera's capture.
#include "api/GigECamera.h"

bool cTcGigECamera::IsFrameCallbackThread() const
{
    return capture.IsCallbackThread();
}

tTcStatus cTcGigECamera::CaptureStart(uint32_t mode)
{
    CheckLocked();
    if (!IsConnected())
        return tTcStatus::Unplugged;
    return capture.Start(mode);
}

tTcStatus cTcGigECamera::CaptureEnd()
{
    CheckLocked();
    return capture.End();
}

tTcStatus cTcGigECamera::CaptureQuery(uint32_t& isStarted)
{
    CheckLocked();
    if (!IsConnected())
        return tTcStatus::Unplugged;
    isStarted = capture.Mode() == 1 ? 1 : 0;
    return tTcStatus::Success;
}

tTcStatus cTcGigECamera::QueueFrame(sTcFrame* frame, TcFrameDoneCallback callback)
{
    CheckLocked();
    if (!IsConnected())
        return tTcStatus::Unplugged;
    return capture.QueueFrame(frame, callback);
}

tTcStatus cTcGigECamera::QueueClear()
{
    CheckLocked();
    return capture.QueueClear();
}

tTcStatus cTcGigECamera::WaitForFrameDone(sTcFrame* frame, uint32_t timeout)
{
    CheckLocked();
    if (!IsConnected())
        return tTcStatus::Unplugged;
    // Other calls on the camera go on meanwhile.
    return TcUnlocked(*this, [&] { return capture.WaitForFrame(frame, timeout); });
}

void cTcGigECamera::WaitDrained()
{
    // Frames come back on the callback thread: it cannot wait for them.
    if (!capture.IsCallbackThread())
        capture.WaitDrained();
}

tTcStatus cTcGigECamera::AdjustPacketSize(uint32_t maximumPacketSize)
{
    CheckLocked();
    if (!IsConnected())
        return tTcStatus::Unplugged;
    if (capture.Mode() != 0)
        return tTcStatus::BadSequence;
    return session.AdjustPacketSize(maximumPacketSize);
}
