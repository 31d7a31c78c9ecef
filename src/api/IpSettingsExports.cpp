// Reading and changing a camera's IP configuration. A camera this process
// has open is asked through its own session; any other through a temporary
// camera object, so this also works for a camera on a foreign subnet.
#include "api/CameraCall.h"
#include "api/GigECamera.h"

namespace {

// Runs the operation on the open camera of this id under its camera lock;
// false when the id has no open handle.
template <class Operation>
bool OnOpenCamera(uint32_t uniqueId, tTcStatus& result, Operation&& operation)
{
    hTcCamera handle;
    {
        cTcHandleMap& handles = TcLibrary().Handles();
        cTcLockGuard guard(handles);
        handle = handles.HandleOf(uniqueId);
    }
    if (!handle)
        return false;
    cTcCameraHold hold(handle);
    if (hold.Refusal() != TcErrNone) {
        result = hold.Refusal();
        return true;
    }
    result = TcLockedCall(hold.Camera(), [&](pTcCamera& camera) -> tTcStatus {
        auto* gige = dynamic_cast<cTcGigECamera*>(&camera);
        return gige ? operation(*gige) : TcErrWrongType;
    });
    return true;
}

// Creates a camera object for the id, opens it with the access word, runs
// the operation, closes and releases it again.
template <class Operation>
tTcStatus OnTemporaryCamera(uint32_t uniqueId, uint32_t access, Operation&& operation)
{
    cTcCameraManager& manager = TcLibrary().Manager();
    pTcCamera* camera = nullptr;
    {
        cTcLockGuard guard(manager);
        if (tTcStatus created = manager.CreateCamera(uniqueId, camera); created != 0)
            return created;
    }
    tTcStatus result = TcLockedCall(*camera, [&](pTcCamera& held) -> tTcStatus {
        auto* gige = dynamic_cast<cTcGigECamera*>(&held);
        if (!gige)
            return TcErrWrongType;
        tTcStatus opened = gige->Open(access);
        if (opened != 0)
            return opened;
        tTcStatus done = operation(*gige);
        gige->Close();
        return done;
    });
    cTcLockGuard guard(manager);
    manager.ReleaseCamera(uniqueId);
    return result;
}

} // namespace

extern "C" {

eTcError TcCameraIpSettingsGet(uint32_t uniqueId, sTcIpSettings* settings)
{
    if (!settings)
        return TcErrBadParameter;
    if (!TcLibrary().IsReady())
        return TcErrBadSequence;
    *settings = sTcIpSettings{};
    auto read = [&](cTcGigECamera& camera) { return camera.Session().IpSettingsGet(*settings); };
    tTcStatus result = 0;
    if (!OnOpenCamera(uniqueId, result, read))
        result = OnTemporaryCamera(uniqueId, kTcAccessBare | kTcAccessNoCatalogue, read);
    return TcFold(result);
}

eTcError TcCameraIpSettingsChange(uint32_t uniqueId, const sTcIpSettings* settings)
{
    if (!settings)
        return TcErrBadParameter;
    if (!TcLibrary().IsReady())
        return TcErrBadSequence;
    {
        cTcHandleMap& handles = TcLibrary().Handles();
        cTcLockGuard guard(handles);
        if (handles.HandleOf(uniqueId))
            return TcErrBadSequence; // not while this process has it open
    }
    tTcStatus result = OnTemporaryCamera(
        uniqueId, TcAccessMonitor | kTcAccessNoCatalogue,
        [&](cTcGigECamera& camera) { return camera.Session().IpSettingsChange(*settings); });
    // The camera may take its new address before it answers.
    return result == TcErrUnplugged ? TcErrNone : TcFold(result);
}

} // extern "C"
