// What capture needs of a camera's control session: whether it can stream
// now, the stream channel switch, and the frames it passes to and takes
// from its stream receiver.
//
// NextFrame runs on the frame looper thread without the camera lock; every
// other operation runs under the camera lock.
#pragma once

#include <cstdint>

#include "core/Status.h"
#include "tessra.h"

class pTcCaptureSession {
public:
    virtual ~pTcCaptureSession() = default;

    virtual bool IsOpen() const = 0;
    // The device is present and answers a read of its control register.
    virtual bool CheckAlive() = 0;
    virtual tTcStatus SetStreaming(bool on) = 0;
    // Fills in the stream geometry and format and hands the frame to the
    // receiver's pending queue. Unplugged when the device is gone,
    // BadSequence when there is no receiver.
    virtual tTcStatus QueueFrame(sTcFrame* frame, uint32_t slot) = 0;
    // Takes the next finished frame, waiting while there is none, and fills
    // in its bit depth and Bayer phase. Empty when woken with nothing to
    // take; BadSequence when there is no receiver.
    virtual tTcStatus NextFrame(sTcFrame*& frame, uint32_t& slot) = 0;
    // Hands every frame the receiver holds back as cancelled.
    virtual tTcStatus FlushFrames() = 0;
};
