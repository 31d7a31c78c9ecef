// A GigE camera's register interface: what its attributes and features use
// to reach the camera, through the camera's control session.
#pragma once

#include "attributes/RegInterface.h"

class cTcGigECamera;

class cTcGigERegisters final : public pTcRegInterface {
public:
    explicit cTcGigERegisters(cTcGigECamera& owner) : camera(owner) {}

    bool CanRead(uint32_t address) override;
    tTcStatus WriteUint32(uint32_t address, uint32_t value) override;
    tTcStatus WriteFloat32(uint32_t address, float value) override;
    tTcStatus ReadFloat32(uint32_t address, float& value) override;
    tTcStatus ReadUint32(uint32_t address, uint32_t& value) override;
    tTcStatus ReadMemory(uint32_t address, uint8_t* buffer, uint32_t length) override;
    tTcStatus WriteMemory(uint32_t address, const uint8_t* buffer, uint32_t length) override;
    cTcGigESession* Session() override;
    void Invalidate(uint32_t kind) override;
    uint32_t CaptureMode() override;

private:
    cTcGigECamera& camera;
};
