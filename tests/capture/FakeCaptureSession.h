// A control session without a camera: frames wait in a pending queue until
// the test completes them, as a stream receiver would, or the receiver
// fails.
#pragma once

#include <atomic>
#include <mutex>
#include <vector>

#include "capture/CaptureSession.h"
#include "capture/FrameQueue.h"

class FakeCaptureSession : public pTcCaptureSession {
public:
    bool open = true;
    bool alive = true;
    tTcStatus startResult;
    std::atomic<int> stops{0};

    bool IsOpen() const override { return open; }
    bool CheckAlive() override { return alive; }
    tTcStatus SetStreaming(bool on) override
    {
        if (!on)
            ++stops;
        return on ? startResult : tTcStatus::Success;
    }
    tTcStatus QueueFrame(sTcFrame* frame, uint32_t slot) override
    {
        if (gone)
            return tTcStatus::BadSequence;
        return pending.Push(frame, slot);
    }
    tTcStatus NextFrame(sTcFrame*& frame, uint32_t& slot) override
    {
        if (gone)
            return tTcStatus::BadSequence;
        return done.Pop(frame, slot, true);
    }
    tTcStatus FlushFrames() override
    {
        if (gone)
            return tTcStatus::BadSequence;
        bool any = false;
        while (Complete(TcErrCancelled))
            any = true;
        if (!any)
            done.Wake();
        return tTcStatus::Success;
    }

    // Finishes the oldest pending frame with this status; false when none
    // is pending.
    bool Complete(eTcError status = TcErrNone)
    {
        sTcFrame* frame = nullptr;
        uint32_t slot = 0;
        if (pending.Pop(frame, slot, false).Failed())
            return false;
        frame->Status = status;
        done.Push(frame, slot).Ignore(); // the ring holds every slot
        return true;
    }
    // The receiver goes away with its frames.
    void Fail()
    {
        gone = true;
        sTcFrame* frame = nullptr;
        uint32_t slot = 0;
        while (pending.Pop(frame, slot, false).Ok()) {
        }
        done.Wake();
    }

    cTcFrameQueue pending;
    cTcFrameQueue done;
    std::atomic<bool> gone{false};
};
