#include "api/GigECamera.h"

#include "attributes/Catalogue.h"

cTcGigECamera::cTcGigECamera(cTcGigESession& cameraSession, uint32_t uniqueId)
    : pTcCatalogueCamera(uniqueId), session(cameraSession)
{
    session.SetObserver(this);
}

cTcGigECamera::~cTcGigECamera()
{
    // Before any member goes: a loss or return being told on the session's
    // threads finishes first, and none reaches this camera afterwards.
    session.SetObserver(nullptr);
}

tTcStatus cTcGigECamera::Open(uint32_t access)
{
    CheckLocked();
    bool bare = (access & kTcAccessBare) != 0;
    bool master = !bare && !(access & TcAccessMonitor);
    // Control is never taken by broadcast: a camera reached only that way
    // is a camera this host cannot be master of, whatever it advertises.
    if (master && !session.IsReachable())
        return tTcStatus::AccessDenied;
    uint32_t mode;
    if (session.IsReachable() && !bare)
        mode = master ? cTcGigESession::Master : cTcGigESession::Monitor;
    else
        mode = cTcGigESession::Bare;
    // The build reads what the open already fetched, in a few commands.
    if (!(access & kTcAccessNoCatalogue)) {
        sTcCatalogueReads build = TcCatalogueReadRegisters();
        session.KeepOpenReads(build.groups, build.count);
    }
    tTcStatus opened = session.Open(mode);
    if (opened.Failed())
        return opened;
    tTcStatus built = AfterOpen(opened, access);
    session.ForgetOpenReads(); // values read from now on come from the camera
    if (built.Failed())
        session.Close().Ignore(); // the build's failure is the answer
    return built;
}

tTcStatus cTcGigECamera::BuildGroups()
{
    return TcBuildGigEGroups({Attributes(), Features(), registers});
}

tTcStatus cTcGigECamera::Close()
{
    CheckLocked();
    // Whatever the end answers (a lost camera's capture has ended already),
    // no frame may stay with a receiver that closes.
    capture.End().Ignore();
    capture.QueueClear().Ignore(); // BadSequence: nothing was ever streamed
    TcUnlocked(*this, [&] { WaitDrained(); });
    return session.Close();
}

void cTcGigECamera::OnSessionState(uint32_t state)
{
    // No other state is defined.
    if (state == 1) {
        OnBack();
    } else if (state == 0) {
        capture.OnLost();
        OnLost();
    }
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
