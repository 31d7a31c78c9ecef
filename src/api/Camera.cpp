/*
 * Supplies the fallback bodies for the camera's virtual operations, which run when a concrete
 * camera does not override them. None of them touches its arguments or the object, so output
 * references keep what the caller put there and callers must look at the status first. The exports
 * arrive here with the camera lock held, through Locked.
 */
#include "api/Camera.h"

tTcStatus pTcCamera::Open(uint32_t)
{
    return tTcStatus::NotSupported;
}
tTcStatus pTcCamera::Close()
{
    return tTcStatus::NotSupported;
}
tTcStatus pTcCamera::CaptureStart(uint32_t)
{
    return tTcStatus::NotSupported;
}
tTcStatus pTcCamera::CaptureEnd()
{
    return tTcStatus::NotSupported;
}
tTcStatus pTcCamera::CaptureQuery(uint32_t&)
{
    return tTcStatus::NotSupported;
}
tTcStatus pTcCamera::QueueFrame(sTcFrame*, TcFrameDoneCallback)
{
    return tTcStatus::NotSupported;
}
tTcStatus pTcCamera::QueueClear()
{
    return tTcStatus::NotSupported;
}
// Returns at once, without waiting and without releasing the camera lock; an override has to do
// both.
tTcStatus pTcCamera::WaitForFrameDone(sTcFrame*, uint32_t)
{
    return tTcStatus::NotSupported;
}
tTcStatus pTcCamera::AdjustPacketSize(uint32_t)
{
    return tTcStatus::NotSupported;
}

// The count of registers done is not set to 0 here, so it means nothing after this answer.
tTcStatus pTcCamera::ReadRegisters(uint32_t, const uint32_t*, uint32_t*, uint32_t&)
{
    return tTcStatus::NotSupported;
}

tTcStatus pTcCamera::WriteRegisters(uint32_t, const uint32_t*, const uint32_t*, uint32_t&)
{
    return tTcStatus::NotSupported;
}

tTcStatus pTcCamera::ReadMemory(uint32_t, void*, uint32_t)
{
    return tTcStatus::NotSupported;
}
tTcStatus pTcCamera::WriteMemory(uint32_t, const void*, uint32_t)
{
    return tTcStatus::NotSupported;
}

tTcStatus pTcCamera::SendRawCommand(const sTcRawCommand&, uint32_t*, void*)
{
    return tTcStatus::NotSupported;
}

tTcStatus pTcCamera::AttrList(const char* const*&, uint32_t&)
{
    return tTcStatus::NotSupported;
}
// The one operation here without a status: false makes TcAttrExists answer TcErrNotFound.
bool pTcCamera::AttrExists(const char*)
{
    return false;
}
tTcStatus pTcCamera::AttrInfo(const char*, sTcAttrInfo&)
{
    return tTcStatus::NotSupported;
}
// The flag stays unset, but YesOrNo returns the folded failure before it reads it.
tTcStatus pTcCamera::AttrIsAvailable(const char*, bool&)
{
    return tTcStatus::NotSupported;
}
tTcStatus pTcCamera::AttrIsValid(const char*, bool&)
{
    return tTcStatus::NotSupported;
}
tTcStatus pTcCamera::AttrRangeEnum(const char*, std::string&)
{
    return tTcStatus::NotSupported;
}
tTcStatus pTcCamera::AttrRangeUint32(const char*, uint32_t&, uint32_t&)
{
    return tTcStatus::NotSupported;
}
tTcStatus pTcCamera::AttrRangeFloat32(const char*, float&, float&)
{
    return tTcStatus::NotSupported;
}
tTcStatus pTcCamera::CommandRun(const char*)
{
    return tTcStatus::NotSupported;
}
// One override of this and of AttrEnumSet covers the string exports as well.
tTcStatus pTcCamera::AttrEnumGet(const char*, std::string&)
{
    return tTcStatus::NotSupported;
}
tTcStatus pTcCamera::AttrEnumSet(const char*, const char*)
{
    return tTcStatus::NotSupported;
}
tTcStatus pTcCamera::AttrUint32Get(const char*, uint32_t&)
{
    return tTcStatus::NotSupported;
}
tTcStatus pTcCamera::AttrUint32Set(const char*, uint32_t)
{
    return tTcStatus::NotSupported;
}
tTcStatus pTcCamera::AttrFloat32Get(const char*, float&)
{
    return tTcStatus::NotSupported;
}
tTcStatus pTcCamera::AttrFloat32Set(const char*, float)
{
    return tTcStatus::NotSupported;
}
