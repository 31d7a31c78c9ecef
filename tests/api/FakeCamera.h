// A camera object for exercising the export frame without a network: it
// keeps queued frames in memory, can hold a call in flight at a gate, and
// records what reached it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "StatusTesting.h"
#include "api/Camera.h"
#include "api/Library.h"
#include "core/Event.h"

class FakeCamera : public pTcCamera {
public:
    explicit FakeCamera(uint32_t uniqueId) : pTcCamera(uniqueId) {}

    // Enters the camera into the handle map of an initialised library.
    hTcCamera Register();

    // A call of AttrUint32Get parks here until the gate opens.
    cTcEvent gateEntered;
    cTcEvent gate;
    std::atomic<int> memoryReads{0};
    std::atomic<bool> closed{false};
    std::thread::id callbackThread;

    bool IsFrameCallbackThread() const override
    {
        return std::this_thread::get_id() == callbackThread;
    }
    bool AttrExists(const char* name) override;
    tTcStatus AttrEnumGet(const char* name, std::string& text) override;
    tTcStatus AttrRangeEnum(const char* name, std::string& text) override;
    tTcStatus AttrUint32Get(const char* name, uint32_t& value) override;
    tTcStatus ReadMemory(uint32_t address, void* buffer, uint32_t length) override;
    tTcStatus QueueFrame(sTcFrame* frame, TcFrameDoneCallback callback) override;
    tTcStatus QueueClear() override;
    tTcStatus WaitForFrameDone(sTcFrame* frame, uint32_t timeout) override;
    tTcStatus Close() override;

private:
    std::mutex framesMutex;
    std::condition_variable framesChanged;
    std::set<sTcFrame*> queued;
};
