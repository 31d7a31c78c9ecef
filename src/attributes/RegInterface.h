// What attributes and features hold to reach their camera's registers. The
// camera implements it over its control session; tests put a fake behind
// it. Every operation is called with the camera lock held (attributes run
// inside the camera's attribute operations).
#pragma once

#include <cstdint>

#include "core/Status.h"

class cTcGigESession;

class pTcRegInterface {
public:
    virtual ~pTcRegInterface() = default;

    // True when a read of the register succeeds (availability tests).
    virtual bool CanRead(uint32_t address) = 0;
    virtual tTcStatus WriteUint32(uint32_t address, uint32_t value) = 0;
    // The float's bit pattern as the register value.
    virtual tTcStatus WriteFloat32(uint32_t address, float value) = 0;
    // The register's 32 bits taken as a float; value is written only on success.
    virtual tTcStatus ReadFloat32(uint32_t address, float& value) = 0;
    // value is written only on success.
    virtual tTcStatus ReadUint32(uint32_t address, uint32_t& value) = 0;
    // Blocks of at most 532 bytes.
    virtual tTcStatus ReadMemory(uint32_t address, uint8_t* buffer, uint32_t length) = 0;
    virtual tTcStatus WriteMemory(uint32_t address, const uint8_t* buffer, uint32_t length) = 0;
    // The control session, for settings the library keeps rather than the
    // camera; null where there is none.
    virtual cTcGigESession* Session() = 0;
    // Runs the camera's attribute walk for an event kind (255: every
    // attribute forgets its cached value).
    virtual void Invalidate(uint32_t kind) = 0;
    // Non-zero while capture is started: settings the stream depends on
    // refuse writes then.
    virtual uint32_t CaptureMode() = 0;
};
