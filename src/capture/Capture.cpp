#include "capture/Capture.h"

#include <chrono>
#include <new>

cTcCapture::cTcCapture(pTcCaptureSession& captureSession, cTcLocker& lock)
    : session(captureSession), cameraLock(lock)
{
}

cTcCapture::~cTcCapture()
{
    cTcFrameLooper* running = nullptr;
    {
        cTcGuard guard(frames);
        running = looper.get();
    }
    if (!running)
        return;
    running->Stop().Ignore(); // a looper stop cannot fail
    // The thread may sleep in the receiver: an abort wakes it.
    session.FlushFrames().Ignore();
    running->Wait(0).Ignore();
}

// ---- Start and end ---------------------------------------------------------

tTcStatus cTcCapture::Start(uint32_t wanted)
{
    if (!session.IsOpen() || mode != 0)
        return tTcStatus::BadSequence;
    if (!session.CheckAlive())
        return tTcStatus::Unplugged;
    if (wanted == 0)
        return tTcStatus::BadParameter;
    if (tTcStatus streaming = session.SetStreaming(true); streaming.Failed())
        return streaming;
    tTcStatus started;
    {
        cTcGuard guard(frames);
        mode = wanted;
        accepting = wanted;
        started = StartLooper();
        if (started.Failed()) {
            mode = 0;
            accepting = 0;
        }
    }
    if (started.Failed())
        session.SetStreaming(false).Ignore(); // the start's failure is the answer
    return started;
}

tTcStatus cTcCapture::StartLooper()
{
    if (looper)
        return tTcStatus::Success;
    std::unique_ptr<cTcFrameLooper> made(new (std::nothrow) cTcFrameLooper(session, *this));
    if (!made)
        return tTcStatus::NoMemory;
    tTcStatus result = made->Status();
    if (result.Ok())
        result = made->Start();
    if (result.Ok())
        looper = std::move(made);
    return result;
}

tTcStatus cTcCapture::End()
{
    {
        cTcGuard guard(frames);
        if (!looper)
            return tTcStatus::Success;
        // Read under the frame lock, so the last hand-back cannot slip in
        // between this test and the end of accepting.
        if (looper->Pending() > 0) {
            if (mode == 0)
                return tTcStatus::BadSequence;
            accepting = 0; // the looper stops the stream once they are back
            return tTcStatus::Success;
        }
        accepting = 0;
        mode = 0;
    }
    return session.SetStreaming(false);
}

// ---- Queueing --------------------------------------------------------------

tTcStatus cTcCapture::QueueFrame(sTcFrame* frame, TcFrameDoneCallback callback)
{
    if (!frame->ImageBuffer && frame->ImageBufferSize != 0)
        return tTcStatus::BadParameter;
    cTcGuard guard(frames);
    if (mode == 0 || accepting == 0 || !looper)
        return tTcStatus::BadSequence;
    uint32_t slot = 0;
    if (map.Find(frame, slot))
        return tTcStatus::BadSequence;
    if (!slots.Take(frame, callback, slot))
        return tTcStatus::QueueFull;
    tTcStatus result = map.Insert(frame, slot);
    if (result.Ok())
        result = looper->Queue(frame, slot);
    if (result.Failed()) {
        map.Remove(frame);
        slots.Free(slot);
    }
    return result;
}

tTcStatus cTcCapture::QueueClear()
{
    cTcGuard guard(frames);
    return session.FlushFrames();
}

// ---- Waiting ---------------------------------------------------------------

tTcStatus cTcCapture::WaitForFrame(const sTcFrame* frame, uint32_t timeout)
{
    cTcWaitGuard guard(frames);
    if (mode == 0)
        return tTcStatus::BadSequence;
    uint32_t slot = 0;
    if (!map.Find(frame, slot))
        return tTcStatus::NotFound;
    // The slot may be taken again by the time this waiter runs: its
    // generation tells this frame's hand-back from a later one.
    uint32_t generation = slots[slot].generation;
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout);
    while (slots[slot].generation == generation) {
        if (timeout == 0) {
            changed.wait(guard);
        } else if (changed.wait_until(guard, until) == std::cv_status::timeout &&
                   slots[slot].generation == generation) {
            return tTcStatus::Timeout;
        }
    }
    return tTcStatus::Success;
}

bool cTcCapture::EndingDrained()
{
    return mode != 0 && accepting == 0 && looper && looper->Pending() == 0;
}

bool cTcCapture::Drained()
{
    if (!looper)
        return true;
    return looper->Idle() && !(mode != 0 && accepting == 0);
}

void cTcCapture::WaitDrained()
{
    cTcWaitGuard guard(frames);
    while (!Drained())
        changed.wait(guard);
}

bool cTcCapture::IsCallbackThread()
{
    cTcGuard guard(frames);
    return looper && looper->IsCurrentThread();
}

void cTcCapture::OnLost()
{
    // A drain this could complete is completed by the looper's own
    // OnDrained, which wakes the waiters under the frame lock.
    accepting = 0;
    mode = 0;
    // A lost camera fills no frame any more, and a frame still pending
    // would never be bound to an image: every one comes back cancelled now,
    // so no waiter or drain depends on a later clear.
    session.FlushFrames().Ignore(); // BadSequence: nothing was ever streamed
}

// ---- Hand-back (frame looper thread) ---------------------------------------

TcFrameDoneCallback cTcCapture::HandBack(sTcFrame* frame, uint32_t slot)
{
    TcFrameDoneCallback callback = slots[slot].callback;
    slots.Free(slot);
    map.Remove(frame);
    changed.notify_all();
    return callback;
}

void cTcCapture::OnFrameDone(sTcFrame* frame, uint32_t slot)
{
    TcFrameDoneCallback callback = nullptr;
    {
        cTcGuard guard(frames);
        if (!slots.Holds(slot, frame))
            return; // not a frame of ours: nobody waits for it
        callback = HandBack(frame, slot);
    }
    // Without any lock: the callback may call the library, even queue this
    // very frame again.
    if (callback)
        callback(frame);
}

uint32_t cTcCapture::OnFramesLost()
{
    sTcFrame* lost[cTcFrameSlots::kCount];
    uint32_t lostSlots[cTcFrameSlots::kCount];
    uint32_t count = 0;
    {
        cTcGuard guard(frames);
        for (uint32_t slot = 0; slot < cTcFrameSlots::kCount; ++slot) {
            if (!slots[slot].inUse)
                continue;
            lost[count] = slots[slot].frame;
            lostSlots[count++] = slot;
        }
    }
    for (uint32_t i = 0; i < count; ++i) {
        lost[i]->Status = TcErrCancelled;
        OnFrameDone(lost[i], lostSlots[i]);
    }
    return count;
}

void cTcCapture::OnDrained()
{
    {
        cTcGuard guard(frames);
        if (!EndingDrained()) {
            changed.notify_all();
            return;
        }
    }
    // The stream stops under the camera lock, as every session call does;
    // the waiters for the drain see it only once it has.
    cTcLockGuard camera(cameraLock);
    {
        cTcGuard guard(frames);
        if (!EndingDrained()) { // started again or lost meanwhile
            changed.notify_all();
            return;
        }
    }
    session.SetStreaming(false).Ignore(); // nobody to tell; the capture ends all the same
    cTcGuard guard(frames);
    mode = 0;
    changed.notify_all();
}
