/*
 * Answers camera calls from memory with fixed values, so that tests can tell what the exports
 * themselves add. Frames go through one set guarded by framesMutex: queueing inserts, clearing
 * cancels and empties, and a waiter sleeps until its frame has left. Reading a number signals
 * gateEntered and then parks at the gate, which lets a test hold a call in flight. Register needs
 * an initialised library and hands it a plain pointer, so the object must outlive its handle.
 */
#include "FakeCamera.h"

#include <chrono>
#include <cstring>

hTcCamera FakeCamera::Register()
{
    hTcCamera handle = nullptr;
    if (TcLibrary().Handles().Add(UniqueId(), this, handle).Failed())
        return nullptr;
    return handle;
}

bool FakeCamera::AttrExists(const char* name)
{
    return std::strcmp(name, "Known") == 0;
}

tTcStatus FakeCamera::AttrEnumGet(const char*, std::string& text)
{
    text = "HelloWorld";
    return tTcStatus::Success;
}

tTcStatus FakeCamera::AttrRangeEnum(const char*, std::string& text)
{
    text = "Mono8,Mono16";
    return tTcStatus::Success;
}

tTcStatus FakeCamera::AttrUint32Get(const char*, uint32_t& value)
{
    gateEntered.Set();
    gate.Wait(0).Ignore(); // without a limit: returns once opened
    value = 42;
    return tTcStatus::Success;
}

tTcStatus FakeCamera::ReadMemory(uint32_t, void*, uint32_t)
{
    ++memoryReads;
    return tTcStatus::Success;
}

tTcStatus FakeCamera::QueueFrame(sTcFrame* frame, TcFrameDoneCallback)
{
    std::lock_guard guard(framesMutex);
    queued.insert(frame);
    return tTcStatus::Success;
}

tTcStatus FakeCamera::QueueClear()
{
    // Status is written under the lock and before the frame leaves the set, so a waiter that finds
    // the frame gone also finds TcErrCancelled in it.
    std::lock_guard guard(framesMutex);
    for (sTcFrame* frame : queued)
        frame->Status = TcErrCancelled;
    queued.clear();
    framesChanged.notify_all();
    return tTcStatus::Success;
}

tTcStatus FakeCamera::WaitForFrameDone(sTcFrame* frame, uint32_t timeout)
{
    // Like the real camera: the camera lock is not held while waiting.
    return TcUnlocked(*this, [&]() -> tTcStatus {
        std::unique_lock guard(framesMutex);
        if (queued.count(frame) == 0)
            return tTcStatus::NotFound;
        auto gone = [&] { return queued.count(frame) == 0; };
        if (timeout == 0)
            framesChanged.wait(guard, gone);
        else if (!framesChanged.wait_for(guard, std::chrono::milliseconds(timeout), gone))
            return tTcStatus::Timeout;
        return tTcStatus::Success;
    });
}

tTcStatus FakeCamera::Close()
{
    closed = true;
    return tTcStatus::Success;
}
