// A camera's capture: its frame slots and frame map, the capture mode, the
// frame looper, and the operations behind the capture exports.
//
// Locks: the camera lock (the owner's, held around every operation but the
// waits) comes first; the frame lock guards the slots, the map, the looper
// pointer and changes of the capture state. Waiters for a frame or for the
// drain wait on a condition of the frame lock, so they cannot miss a
// hand-back and never reset anything.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>

#include "capture/CaptureSession.h"
#include "capture/FrameLooper.h"
#include "capture/FrameMap.h"
#include "capture/FrameSlots.h"
#include "core/Locker.h"

class cTcCapture : private pTcFrameLooperObserver {
public:
    // cameraLock is the owner's camera lock: the looper takes it to stop the
    // stream when an ended capture has drained.
    cTcCapture(pTcCaptureSession& session, cTcLocker& cameraLock);
    // Stops and joins the looper. The owner drains first; the session must
    // still exist.
    ~cTcCapture() override;

    cTcCapture(const cTcCapture&) = delete;
    cTcCapture& operator=(const cTcCapture&) = delete;

    // Under the camera lock.
    tTcStatus Start(uint32_t mode);
    tTcStatus End();
    uint32_t Mode() const { return mode; }
    tTcStatus QueueFrame(sTcFrame* frame, TcFrameDoneCallback callback);
    tTcStatus QueueClear();

    // Without the camera lock. Success once the frame has been handed back,
    // Timeout when the timeout (ms, 0 = without limit) passes first,
    // NotFound when the frame is not queued, BadSequence when capture is
    // not started.
    tTcStatus WaitForFrame(const sTcFrame* frame, uint32_t timeout);
    // Returns once no frame is pending and an ended capture has stopped its
    // stream. Not from the frame looper thread, which would wait for itself.
    void WaitDrained();
    // True on this camera's frame looper thread (where callbacks run).
    bool IsCallbackThread();

    // The camera was lost: capture counts as ended, and the receiver hands
    // every frame it holds back cancelled. From the session's threads,
    // which may hold locks that come after the frame lock: takes none of
    // the capture's.
    void OnLost();

private:
    void OnFrameDone(sTcFrame* frame, uint32_t slot) override;
    uint32_t OnFramesLost() override;
    void OnDrained() override;

    // Frees the frame's slot and map entry and wakes the waiters; the
    // callback to call, or nullptr.
    TcFrameDoneCallback HandBack(sTcFrame* frame, uint32_t slot) TC_REQUIRES(frames);
    // Capture ended while frames were pending, and none is left.
    bool EndingDrained() TC_REQUIRES(frames);
    bool Drained() TC_REQUIRES(frames);
    tTcStatus StartLooper() TC_REQUIRES(frames);

    pTcCaptureSession& session;
    cTcLocker& cameraLock;

    mutable cTcMutex frames{{"frames", eTcLockLevel::Frames}};
    // A frame handed back, the drain, or the end of a capture.
    std::condition_variable_any changed;
    cTcFrameSlots slots TC_GUARDED_BY(frames);
    cTcFrameMap map TC_GUARDED_BY(frames);
    std::unique_ptr<cTcFrameLooper> looper TC_GUARDED_BY(frames);
    // Changed under the frame lock, except by the loss (see OnLost).
    std::atomic<uint32_t> mode{0};
    std::atomic<uint32_t> accepting{0};
};
