#include "FakeCamera.h"

#include <chrono>
#include <cstring>

hTcCamera FakeCamera::Register()
{
    hTcCamera handle = nullptr;
    if (TcLibrary().Handles().Add(UniqueId(), this, handle) != 0)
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
    return 0;
}

tTcStatus FakeCamera::AttrRangeEnum(const char*, std::string& text)
{
    text = "Mono8,Mono16";
    return 0;
}

tTcStatus FakeCamera::AttrUint32Get(const char*, uint32_t& value)
{
    gateEntered.Set();
    gate.Wait(0);
    value = 42;
    return 0;
}

tTcStatus FakeCamera::ReadMemory(uint32_t, void*, uint32_t)
{
    ++memoryReads;
    return 0;
}

tTcStatus FakeCamera::QueueFrame(sTcFrame* frame, TcFrameDoneCallback)
{
    std::lock_guard guard(framesMutex);
    queued.insert(frame);
    return 0;
}

tTcStatus FakeCamera::QueueClear()
{
    std::lock_guard guard(framesMutex);
    for (sTcFrame* frame : queued)
        frame->Status = TcErrCancelled;
    queued.clear();
    framesChanged.notify_all();
    return 0;
}

tTcStatus FakeCamera::WaitForFrameDone(sTcFrame* frame, uint32_t timeout)
{
    // Like the real camera: the camera lock is not held while waiting.
    return TcUnlocked(*this, [&]() -> tTcStatus {
        std::unique_lock guard(framesMutex);
        if (queued.count(frame) == 0)
            return TcErrNotFound;
        auto gone = [&] { return queued.count(frame) == 0; };
        if (timeout == 0)
            framesChanged.wait(guard, gone);
        else if (!framesChanged.wait_for(guard, std::chrono::milliseconds(timeout), gone))
            return TcErrTimeout;
        return 0;
    });
}

tTcStatus FakeCamera::Close()
{
    closed = true;
    return 0;
}
