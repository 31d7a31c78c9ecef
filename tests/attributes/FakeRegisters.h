// A camera's register space in memory behind the register interface: it
// counts the traffic, and a register can be made to fail.
#pragma once

#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "attributes/RegInterface.h"

namespace tctest {

// Keeps 32-bit registers and single bytes in two separate maps that a test presets and inspects
// directly. Each read or write first counts itself, then checks the failure sets, and only then
// touches a map, so a refused access shows in Traffic() but changes nothing. The float calls go
// through the 32-bit ones and share their counters and failures. Bytes in memory are not visible
// to ReadUint32, nor registers to ReadMemory.
class FakeRegisters : public pTcRegInterface {
public:
    std::map<uint32_t, uint32_t> regs;
    std::map<uint32_t, uint8_t> memory;
    std::set<uint32_t> failing;       // addresses whose access fails
    // Looked up by WriteUint32, and so by WriteFloat32, while WriteMemory checks failing alone.
    std::set<uint32_t> failingWrites; // addresses that can be read but not written
    tTcStatus failure = tTcStatus::Unplugged;
    int reads = 0;
    int writes = 0;
    std::vector<uint32_t> invalidations; // event kinds, in order

    // Answers without counting a read, so asking leaves Traffic() unchanged.
    bool CanRead(uint32_t address) override { return failing.count(address) == 0; }
    tTcStatus WriteUint32(uint32_t address, uint32_t value) override
    {
        ++writes;
        if (failing.count(address) || failingWrites.count(address))
            return failure;
        regs[address] = value;
        return tTcStatus::Success;
    }
    tTcStatus WriteFloat32(uint32_t address, float value) override
    {
        uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        return WriteUint32(address, bits);
    }
    tTcStatus ReadFloat32(uint32_t address, float& value) override
    {
        uint32_t bits = 0;
        tTcStatus read = ReadUint32(address, bits);
        if (read.Ok())
            std::memcpy(&value, &bits, sizeof value);
        return read;
    }
    tTcStatus ReadUint32(uint32_t address, uint32_t& value) override
    {
        ++reads;
        if (failing.count(address))
            return failure;
        // The lookup creates a missing register as 0, so a register the test never set reads as 0
        // instead of failing.
        value = regs[address];
        return tTcStatus::Success;
    }
    tTcStatus ReadMemory(uint32_t address, uint8_t* buffer, uint32_t length) override
    {
        ++reads;
        // A block fails by its start address only; a failing address further inside it has no
        // effect.
        if (failing.count(address))
            return failure;
        for (uint32_t i = 0; i < length; ++i)
            buffer[i] = memory[address + i];
        return tTcStatus::Success;
    }
    tTcStatus WriteMemory(uint32_t address, const uint8_t* buffer, uint32_t length) override
    {
        ++writes;
        if (failing.count(address))
            return failure;
        for (uint32_t i = 0; i < length; ++i)
            memory[address + i] = buffer[i];
        return tTcStatus::Success;
    }
    cTcGigESession* Session() override { return nullptr; }
    void Invalidate(uint32_t kind) override { invalidations.push_back(kind); }
    uint32_t CaptureMode() override { return 0; }

    void PutText(uint32_t address, const char* text, uint32_t capacity)
    {
        // The rest of the field is filled with zeros. A text as long as capacity leaves no
        // terminator in it.
        for (uint32_t i = 0; i < capacity; ++i)
            memory[address + i] = static_cast<uint8_t>(i < std::strlen(text) ? text[i] : 0);
    }
    int Traffic() const { return reads + writes; }
};

} // namespace tctest
