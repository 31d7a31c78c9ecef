/*
 * Hands register and memory access to the camera's session, with CheckLocked called before each
 * access. Float access and the CanRead probe go through the integer calls, which hold the lock
 * check and the rule for failed reads. Invalidate and CaptureMode go to the camera object instead.
 */
#include "api/GigERegisters.h"

#include <bit>

#include "api/GigECamera.h"

// Tries the read and drops the value; a failure for whatever reason, not just a refused address,
// answers false.
bool cTcGigERegisters::CanRead(uint32_t address)
{
    uint32_t value = 0;
    return ReadUint32(address, value).Ok();
}

tTcStatus cTcGigERegisters::WriteUint32(uint32_t address, uint32_t value)
{
    camera.CheckLocked();
    return camera.Session().WriteRegister(address, value);
}

tTcStatus cTcGigERegisters::WriteFloat32(uint32_t address, float value)
{
    // The bits go out as they are, with no numeric conversion: 1.0f is written as 0x3F800000.
    return WriteUint32(address, std::bit_cast<uint32_t>(value));
}

tTcStatus cTcGigERegisters::ReadFloat32(uint32_t address, float& value)
{
    uint32_t bits = 0;
    tTcStatus result = ReadUint32(address, bits);
    if (result.Ok())
        value = std::bit_cast<float>(bits);
    return result;
}

tTcStatus cTcGigERegisters::ReadUint32(uint32_t address, uint32_t& value)
{
    camera.CheckLocked();
    uint32_t read = 0;
    tTcStatus result = camera.Session().ReadRegister(address, read);
    // A failed read leaves the caller's value untouched.
    if (result.Ok())
        value = read;
    return result;
}

tTcStatus cTcGigERegisters::ReadMemory(uint32_t address, uint8_t* buffer, uint32_t length)
{
    camera.CheckLocked();
    return camera.Session().ReadMemory(address, buffer, length);
}

tTcStatus cTcGigERegisters::WriteMemory(uint32_t address, const uint8_t* buffer, uint32_t length)
{
    camera.CheckLocked();
    return camera.Session().WriteMemory(address, buffer, length);
}

cTcGigESession* cTcGigERegisters::Session()
{
    return &camera.Session();
}

void cTcGigERegisters::Invalidate(uint32_t kind)
{
    camera.Invalidate(kind);
}

uint32_t cTcGigERegisters::CaptureMode()
{
    // A camera that cannot answer (no capture, or lost) has none started.
    uint32_t started = 0;
    return camera.CaptureQuery(started).Ok() ? started : 0;
}
