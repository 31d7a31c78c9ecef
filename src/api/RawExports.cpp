// Raw register and memory access for maintenance tools. Limits are checked
// before anything is sent.
#include "api/CameraCall.h"
#include "gige/control/Gvcp.h"

using gvcp::kMaxMemoryLength;
using gvcp::kMaxReadRegisters;
using gvcp::kMaxWriteRegisters;

extern "C" {

// The pointer list handed to TcCameraCall names addresses and values but not done, which may be
// null.
eTcError _Tc_Factory_Test_10(hTcCamera camera, uint32_t count, const uint32_t* addresses,
                             uint32_t* values, uint32_t* done)
{
    return TcCameraCall(camera, {addresses, values}, [&](pTcCamera& held) -> tTcStatus {
        // Zero is refused as well as too many, so ReadRegisters is entered with 1 to
        // kMaxReadRegisters entries. On this refusal done keeps its old contents.
        if (count == 0 || count > kMaxReadRegisters)
            return tTcStatus::BadParameter;
        uint32_t answered = 0;
        tTcStatus result = held.ReadRegisters(count, addresses, values, answered);
        // Stored on failure as well as success; the count is 0 unless ReadRegisters changed it.
        if (done)
            *done = answered;
        return result;
    });
}

eTcError _Tc_Factory_Test_11(hTcCamera camera, uint32_t count, const uint32_t* addresses,
                             const uint32_t* values, uint32_t* done)
{
    return TcCameraCall(camera, {addresses, values}, [&](pTcCamera& held) -> tTcStatus {
        // Writing has its own limit, so a count accepted for reading need not be accepted here.
        if (count == 0 || count > kMaxWriteRegisters)
            return tTcStatus::BadParameter;
        uint32_t written = 0;
        tTcStatus result = held.WriteRegisters(count, addresses, values, written);
        if (done)
            *done = written;
        return result;
    });
}

eTcError _Tc_Factory_Test_12(hTcCamera camera, uint32_t address, uint32_t length, void* buffer)
{
    return TcCameraCall(camera, {buffer}, [&](pTcCamera& held) -> tTcStatus {
        // Just the upper bound is tested: a length of 0 goes on to ReadMemory.
        if (length > kMaxMemoryLength)
            return tTcStatus::Length;
        return held.ReadMemory(address, buffer, length);
    });
}

// The last parameter is unnamed and has no effect on the write.
eTcError _Tc_Factory_Test_13(hTcCamera camera, uint32_t address, uint32_t length,
                             const void* buffer, uint32_t)
{
    return TcCameraCall(camera, {buffer}, [&](pTcCamera& held) -> tTcStatus {
        if (length > kMaxMemoryLength)
            return tTcStatus::Length;
        return held.WriteMemory(address, buffer, length);
    });
}

eTcError _Tc_Factory_Test_100(hTcCamera camera, const sTcRawCommand* command,
                              uint32_t* answerStatus, void* reply)
{
    // answerStatus stays out of the pointer list and reaches SendRawCommand as given, null
    // included.
    return TcCameraCall(camera, {command, reply}, [&](pTcCamera& held) -> tTcStatus {
        if (command->PayloadLength > gvcp::kMaxPayload)
            return tTcStatus::BadParameter;
        // A null Payload passes only together with a PayloadLength of 0.
        if (command->PayloadLength > 0 && !command->Payload)
            return tTcStatus::BadParameter;
        return held.SendRawCommand(*command, answerStatus, reply);
    });
}

} // extern "C"
