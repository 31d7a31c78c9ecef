#include "api/GigECamera.h"

#include <algorithm>

#include "core/Trace.h"

cTcGigECamera::cTcGigECamera(cTcGigESession& cameraSession, uint32_t uniqueId)
    : pTcCamera(uniqueId), session(cameraSession)
{
    session.SetObserver(this);
}

cTcGigECamera::~cTcGigECamera()
{
    session.SetObserver(nullptr);
}

void cTcGigECamera::CheckLocked() const
{
    if (!IsLocked())
        Report("The camera must be locked!");
}

tTcStatus cTcGigECamera::Open(uint32_t access)
{
    CheckLocked();
    uint32_t mode;
    if (session.IsReachable() && !(access & kTcAccessBare))
        mode = (access & TcAccessMonitor) ? cTcGigESession::Monitor : cTcGigESession::Master;
    else
        mode = cTcGigESession::Bare;
    return session.Open(mode);
}

tTcStatus cTcGigECamera::Close()
{
    CheckLocked();
    return session.Close();
}

void cTcGigECamera::OnSessionState(uint32_t state)
{
    if (state <= 1) // no other state is defined
        connected = state == 1;
}

// ---- Registers -------------------------------------------------------------

tTcStatus cTcGigECamera::ReadRegisters(uint32_t count, const uint32_t* addresses, uint32_t* values,
                                       uint32_t& done)
{
    CheckLocked();
    return session.ReadRegisters(count, addresses, values, done);
}

tTcStatus cTcGigECamera::WriteRegisters(uint32_t count, const uint32_t* addresses,
                                        const uint32_t* values, uint32_t& done)
{
    CheckLocked();
    return session.WriteRegisters(count, addresses, values, done);
}

tTcStatus cTcGigECamera::ReadMemory(uint32_t address, void* buffer, uint32_t length)
{
    CheckLocked();
    return session.ReadMemory(address, static_cast<uint8_t*>(buffer), length);
}

tTcStatus cTcGigECamera::WriteMemory(uint32_t address, const void* buffer, uint32_t length)
{
    CheckLocked();
    return session.WriteMemory(address, static_cast<const uint8_t*>(buffer), length);
}

tTcStatus cTcGigECamera::SendRawCommand(const sTcRawCommand& command, uint32_t* answerStatus,
                                        void* reply)
{
    CheckLocked();
    if (!session.IsPresent())
        return tTcStatus::Unplugged;
    uint16_t status = 0;
    tTcStatus result = session.SendCustom(
        static_cast<uint16_t>(command.Command), static_cast<uint16_t>(command.Acknowledge),
        command.Flags, static_cast<const uint8_t*>(command.Payload), command.PayloadLength,
        static_cast<uint8_t*>(reply), TC_RAW_REPLY_SIZE, &status);
    if (answerStatus && command.Acknowledge != 0)
        *answerStatus = status;
    return result;
}

// ---- Attributes: the catalogue is empty ----------------------------------

tTcStatus cTcGigECamera::UnknownAttribute(bool needsConnection) const
{
    CheckLocked();
    if (needsConnection && !connected)
        return tTcStatus::Unplugged;
    return tTcStatus::NotFound;
}

tTcStatus cTcGigECamera::AttrList(const char* const*& names, uint32_t& count)
{
    CheckLocked();
    if (!connected)
        return tTcStatus::Unplugged;
    static const char* const none[1] = {nullptr};
    names = none;
    count = 0;
    return tTcStatus::Success;
}

bool cTcGigECamera::AttrExists(const char*)
{
    CheckLocked();
    return !connected; // every name exists while the camera cannot be asked
}

tTcStatus cTcGigECamera::AttrInfo(const char*, sTcAttrInfo&)
{
    return UnknownAttribute(true);
}
tTcStatus cTcGigECamera::AttrIsAvailable(const char*, bool&)
{
    return UnknownAttribute(true);
}
tTcStatus cTcGigECamera::AttrIsValid(const char*, bool&)
{
    return UnknownAttribute(true);
}
tTcStatus cTcGigECamera::AttrRangeEnum(const char*, std::string&)
{
    return UnknownAttribute(true);
}
tTcStatus cTcGigECamera::AttrRangeUint32(const char*, uint32_t&, uint32_t&)
{
    return UnknownAttribute(true);
}
tTcStatus cTcGigECamera::AttrRangeFloat32(const char*, float&, float&)
{
    return UnknownAttribute(true);
}
tTcStatus cTcGigECamera::CommandRun(const char*)
{
    return UnknownAttribute(true);
}
tTcStatus cTcGigECamera::AttrEnumGet(const char*, std::string&)
{
    return UnknownAttribute(false);
}
tTcStatus cTcGigECamera::AttrEnumSet(const char*, const char*)
{
    return UnknownAttribute(true);
}
tTcStatus cTcGigECamera::AttrUint32Get(const char*, uint32_t&)
{
    return UnknownAttribute(false);
}
tTcStatus cTcGigECamera::AttrUint32Set(const char*, uint32_t)
{
    return UnknownAttribute(true);
}
tTcStatus cTcGigECamera::AttrFloat32Get(const char*, float&)
{
    return UnknownAttribute(false);
}
tTcStatus cTcGigECamera::AttrFloat32Set(const char*, float)
{
    return UnknownAttribute(true);
}
