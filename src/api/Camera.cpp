#include "api/Camera.h"

tTcStatus pTcCamera::Open(uint32_t)
{
    return TcIntNotSupported;
}
tTcStatus pTcCamera::Close()
{
    return TcIntNotSupported;
}
tTcStatus pTcCamera::CaptureStart(uint32_t)
{
    return TcIntNotSupported;
}
tTcStatus pTcCamera::CaptureEnd()
{
    return TcIntNotSupported;
}
tTcStatus pTcCamera::CaptureQuery(uint32_t&)
{
    return TcIntNotSupported;
}
tTcStatus pTcCamera::QueueFrame(sTcFrame*, TcFrameDoneCallback)
{
    return TcIntNotSupported;
}
tTcStatus pTcCamera::QueueClear()
{
    return TcIntNotSupported;
}
tTcStatus pTcCamera::WaitForFrameDone(sTcFrame*, uint32_t)
{
    return TcIntNotSupported;
}
tTcStatus pTcCamera::AdjustPacketSize(uint32_t)
{
    return TcIntNotSupported;
}

tTcStatus pTcCamera::ReadRegisters(uint32_t, const uint32_t*, uint32_t*, uint32_t&)
{
    return TcIntNotSupported;
}

tTcStatus pTcCamera::WriteRegisters(uint32_t, const uint32_t*, const uint32_t*, uint32_t&)
{
    return TcIntNotSupported;
}

tTcStatus pTcCamera::ReadMemory(uint32_t, void*, uint32_t)
{
    return TcIntNotSupported;
}
tTcStatus pTcCamera::WriteMemory(uint32_t, const void*, uint32_t)
{
    return TcIntNotSupported;
}

tTcStatus pTcCamera::SendRawCommand(const sTcRawCommand&, uint32_t*, void*)
{
    return TcIntNotSupported;
}

tTcStatus pTcCamera::AttrList(const char* const*&, uint32_t&)
{
    return TcIntNotSupported;
}
bool pTcCamera::AttrExists(const char*)
{
    return false;
}
tTcStatus pTcCamera::AttrInfo(const char*, sTcAttrInfo&)
{
    return TcIntNotSupported;
}
tTcStatus pTcCamera::AttrIsAvailable(const char*, bool&)
{
    return TcIntNotSupported;
}
tTcStatus pTcCamera::AttrIsValid(const char*, bool&)
{
    return TcIntNotSupported;
}
tTcStatus pTcCamera::AttrRangeEnum(const char*, std::string&)
{
    return TcIntNotSupported;
}
tTcStatus pTcCamera::AttrRangeUint32(const char*, uint32_t&, uint32_t&)
{
    return TcIntNotSupported;
}
tTcStatus pTcCamera::AttrRangeFloat32(const char*, float&, float&)
{
    return TcIntNotSupported;
}
tTcStatus pTcCamera::CommandRun(const char*)
{
    return TcIntNotSupported;
}
tTcStatus pTcCamera::AttrEnumGet(const char*, std::string&)
{
    return TcIntNotSupported;
}
tTcStatus pTcCamera::AttrEnumSet(const char*, const char*)
{
    return TcIntNotSupported;
}
tTcStatus pTcCamera::AttrUint32Get(const char*, uint32_t&)
{
    return TcIntNotSupported;
}
tTcStatus pTcCamera::AttrUint32Set(const char*, uint32_t)
{
    return TcIntNotSupported;
}
tTcStatus pTcCamera::AttrFloat32Get(const char*, float&)
{
    return TcIntNotSupported;
}
tTcStatus pTcCamera::AttrFloat32Set(const char*, float)
{
    return TcIntNotSupported;
}
