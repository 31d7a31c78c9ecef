#include "capture/FrameLooper.h"

#include "core/Trace.h"

cTcFrameLooper::cTcFrameLooper(pTcCaptureSession& captureSession,
                               pTcFrameLooperObserver& frameObserver)
    : session(captureSession), observer(frameObserver)
{
    SetName("TcFmLoop");
}

cTcFrameLooper::~cTcFrameLooper() = default;

tTcStatus cTcFrameLooper::Queue(sTcFrame* frame, uint32_t slot)
{
    tTcStatus queued = session.QueueFrame(frame, slot);
    if (queued.Failed())
        return queued;
    {
        cTcLockGuard guard(lock);
        ++pending;
    }
    Kick();
    return tTcStatus::Success;
}

uint32_t cTcFrameLooper::Pending()
{
    cTcLockGuard guard(lock);
    return pending;
}

bool cTcFrameLooper::Idle()
{
    cTcLockGuard guard(lock);
    return pending == 0 && !handingBack;
}

tTcStatus cTcFrameLooper::OnStart()
{
    // Callbacks run here: they should not wait behind the application.
    SetPriority(TcPriorityTimeCritical).Ignore(); // best effort without the privilege
    return tTcStatus::Success;
}

tTcStatus cTcFrameLooper::OnWake(tTcStatus code)
{
    if (code.Failed())
        return code;
    {
        cTcLockGuard guard(lock);
        handingBack = true;
    }
    if (!TakeBack()) {
        // Nothing can come back from a failed receiver: the frames still
        // queued are handed back here, and the looper goes on for the next
        // capture.
        Report("Frame receiver failed; queued frames handed back cancelled");
        uint32_t handedBack = observer.OnFramesLost();
        // Callbacks may have queued new frames meanwhile: count only those
        // handed back.
        cTcLockGuard guard(lock);
        pending -= handedBack < pending ? handedBack : pending;
    }
    {
        cTcLockGuard guard(lock);
        handingBack = false;
    }
    if (Pending() == 0)
        observer.OnDrained();
    return tTcStatus::Success;
}

bool cTcFrameLooper::TakeBack()
{
    while (!stopRequested && Pending() > 0) {
        sTcFrame* frame = nullptr;
        uint32_t slot = 0;
        tTcStatus taken = session.NextFrame(frame, slot);
        if (!frame) {
            // Woken with nothing to take (an abort that found no frame):
            // look again. Any other answer means the receiver is gone.
            if (taken == tTcStatus::Empty)
                continue;
            return false;
        }
        // Counted down before the hand-back: a thread its wait releases may
        // end the capture at once. Idle() still covers the callback.
        {
            cTcLockGuard guard(lock);
            --pending;
        }
        observer.OnFrameDone(frame, slot);
    }
    return true;
}
