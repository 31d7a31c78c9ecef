// The frame looper ("TcFmLoop"): one thread per camera that takes finished
// frames from the control session's receiver, one at a time and in the
// order the receiver finished them, and hands each back to the camera (its
// waiters, then its callback). It also knows when no frame is pending any
// more, which ends a capture that was asked to end and releases those who
// wait for the queue to drain.
#pragma once

#include <cstdint>

#include "capture/CaptureSession.h"
#include "core/Looper.h"

// The camera side. Called on the looper thread with no lock of the looper's
// held.
class pTcFrameLooperObserver {
public:
    virtual ~pTcFrameLooperObserver() = default;
    // A frame is back from the receiver, whatever its status.
    virtual void OnFrameDone(sTcFrame* frame, uint32_t slot) = 0;
    // The receiver failed and can hand nothing back: every frame still
    // queued is handed back cancelled. Returns how many were.
    virtual uint32_t OnFramesLost() = 0;
    // No frame is pending.
    virtual void OnDrained() = 0;
};

class cTcFrameLooper : public pTcLooper {
public:
    cTcFrameLooper(pTcCaptureSession& session, pTcFrameLooperObserver& observer);
    ~cTcFrameLooper() override;

    // Hands the frame to the session; on success counts it pending and
    // wakes the thread. The session's result.
    tTcStatus Queue(sTcFrame* frame, uint32_t slot);
    // Frames handed to the session and not yet taken back.
    uint32_t Pending();
    // Nothing pending and no hand-back under way: every callback has returned.
    bool Idle();

protected:
    tTcStatus OnStart() override;
    tTcStatus OnWake(tTcStatus code) override;

private:
    // Takes frames back while any is pending; false when the receiver
    // failed.
    bool TakeBack();

    pTcCaptureSession& session;
    pTcFrameLooperObserver& observer;
    uint32_t pending TC_GUARDED_BY(lock) = 0;
    bool handingBack TC_GUARDED_BY(lock) = false; // a wake-up's frames and callbacks
};
