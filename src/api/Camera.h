// The camera object every per-camera export reaches after the handle lookup.
// The object is also the camera lock: exports run each operation through
// Locked, and only the camera itself releases the lock while it waits.
// Every operation answers NotSupported until a concrete camera
// provides it.
#pragma once

#include <cstdint>
#include <string>

#include "core/Locker.h"
#include "tessra.h"

class pTcCamera : protected cTcLocker {
public:
    explicit pTcCamera(uint32_t id) : cTcLocker({"camera", eTcLockLevel::Camera}), uniqueId(id) {}

    using cTcLocker::Status;
    uint32_t UniqueId() const { return uniqueId; }

    // Runs operation(*this) under the camera lock: every operation below is
    // called this way, one caller at a time.
    template <class Operation>
    auto Locked(Operation&& operation)
    {
        cTcLockGuard guard(*this);
        return operation(*this);
    }

    // Open and close.
    virtual tTcStatus Open(uint32_t access);
    virtual tTcStatus Close();
    virtual bool IsConnected() const { return true; }
    // True on the thread that runs this camera's frame callbacks.
    virtual bool IsFrameCallbackThread() const { return false; }

    // Capture.
    virtual tTcStatus CaptureStart(uint32_t mode);
    virtual tTcStatus CaptureEnd();
    virtual tTcStatus CaptureQuery(uint32_t& isStarted);
    virtual tTcStatus QueueFrame(sTcFrame* frame, TcFrameDoneCallback callback);
    virtual tTcStatus QueueClear();
    // Called with the camera lock held; releases it while it waits. NotFound when
    // the frame is not queued.
    virtual tTcStatus WaitForFrameDone(sTcFrame* frame, uint32_t timeout);
    // Without locks: returns once every queued frame has been handed back.
    virtual void WaitDrained() {}
    virtual tTcStatus AdjustPacketSize(uint32_t maximumPacketSize);

    // Raw register and memory access.
    virtual tTcStatus ReadRegisters(uint32_t count, const uint32_t* addresses, uint32_t* values,
                                    uint32_t& done);
    virtual tTcStatus WriteRegisters(uint32_t count, const uint32_t* addresses,
                                     const uint32_t* values, uint32_t& done);
    virtual tTcStatus ReadMemory(uint32_t address, void* buffer, uint32_t length);
    virtual tTcStatus WriteMemory(uint32_t address, const void* buffer, uint32_t length);
    // reply holds TC_RAW_REPLY_SIZE bytes.
    virtual tTcStatus SendRawCommand(const sTcRawCommand& command, uint32_t* answerStatus,
                                     void* reply);

    // Attributes.
    virtual tTcStatus AttrList(const char* const*& names, uint32_t& count);
    virtual bool AttrExists(const char* name);
    virtual tTcStatus AttrInfo(const char* name, sTcAttrInfo& info);
    virtual tTcStatus AttrIsAvailable(const char* name, bool& available);
    virtual tTcStatus AttrIsValid(const char* name, bool& valid);
    virtual tTcStatus AttrRangeEnum(const char* name, std::string& text);
    virtual tTcStatus AttrRangeUint32(const char* name, uint32_t& min, uint32_t& max);
    virtual tTcStatus AttrRangeFloat32(const char* name, float& min, float& max);
    virtual tTcStatus CommandRun(const char* name);
    // Serve both the string and the enumeration exports.
    virtual tTcStatus AttrEnumGet(const char* name, std::string& text);
    virtual tTcStatus AttrEnumSet(const char* name, const char* text);
    virtual tTcStatus AttrUint32Get(const char* name, uint32_t& value);
    virtual tTcStatus AttrUint32Set(const char* name, uint32_t value);
    virtual tTcStatus AttrFloat32Get(const char* name, float& value);
    virtual tTcStatus AttrFloat32Set(const char* name, float value);

private:
    uint32_t uniqueId;
};
