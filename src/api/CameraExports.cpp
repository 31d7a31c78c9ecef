// Listing, describing, opening and closing cameras; camera-event callbacks.
#include "api/CameraCall.h"
#include "api/Library.h"
#include "api/ManagerCall.h"
#include "api/StatusFold.h"

namespace {

uint32_t ListCameras(sTcCameraInfo* list, uint32_t length, uint32_t* connected, bool unreachable)
{
    if (!list)
        return 0;
    uint32_t total = 0;
    uint32_t filled = 0;
    tTcStatus result = TcManagerCallInternal([&](cTcCameraManager& manager) {
        return manager.List(list, length, total, filled, unreachable);
    });
    if (result.Failed())
        return 0;
    if (connected)
        *connected = total;
    return filled;
}

// Steps 3 to 5 of an open, once the camera object exists. An open that
// ends while the library stops closes what it made and hands out nothing.
tTcStatus FinishOpen(cTcCameraManager& manager, pTcCamera& camera, eTcAccess access,
                     hTcCamera& handle)
{
    cTcLibrary& library = TcLibrary();
    uint32_t uniqueId = camera.UniqueId();
    tTcStatus result = TcLockedCall(camera, [&](pTcCamera& opened) { return opened.Open(access); });
    hTcCamera added = nullptr;
    if (result.Ok())
        result = library.Handles().Add(uniqueId, &camera, added);
    if (result.Failed()) {
        manager.ReleaseCamera(uniqueId).Ignore(); // its session closes with it
        handle = nullptr;
        return result;
    }
    if (!library.IsReady()) {
        library.CloseCamera(added).Ignore(); // the open's answer is that the library stops
        handle = nullptr;
        return tTcStatus::BadSequence;
    }
    handle = added;
    return tTcStatus::Success;
}

template <class Create>
eTcError OpenCamera(eTcAccess access, hTcCamera* handle, Create&& create)
{
    return TcManagerCall({handle}, [&](cTcCameraManager& manager) -> tTcStatus {
        pTcCamera* camera = nullptr;
        if (tTcStatus result = create(manager, camera); result.Failed())
            return result;
        return FinishOpen(manager, *camera, access, *handle);
    });
}

} // namespace

extern "C" {

uint32_t TcCameraCount(void)
{
    uint32_t count = 0;
    tTcStatus result = TcManagerCallInternal(
        [&](cTcCameraManager& manager) { return manager.Count(count, false); });
    return result.Ok() ? count : 0;
}

uint32_t TcCameraList(sTcCameraInfo* list, uint32_t length, uint32_t* connected)
{
    return ListCameras(list, length, connected, false);
}

uint32_t TcCameraListUnreachable(sTcCameraInfo* list, uint32_t length, uint32_t* connected)
{
    return ListCameras(list, length, connected, true);
}

eTcError TcCameraInfo(uint32_t uniqueId, sTcCameraInfo* info)
{
    return TcManagerCall({info},
                         [&](cTcCameraManager& manager) { return manager.Info(uniqueId, *info); });
}

eTcError TcCameraInfoByAddr(uint32_t address, sTcCameraInfo* info, sTcIpSettings* ipSettings)
{
    uint32_t uniqueId = 0;
    eTcError result = TcManagerCall({info}, [&](cTcCameraManager& manager) {
        tTcStatus found = manager.FindByAddress(address, uniqueId);
        return found.Failed() ? found : manager.Info(uniqueId, *info);
    });
    if (result != TcErrNone || !ipSettings)
        return result;
    return TcCameraIpSettingsGet(uniqueId, ipSettings);
}

eTcError TcCameraOpen(uint32_t uniqueId, eTcAccess access, hTcCamera* camera)
{
    return OpenCamera(access, camera, [&](cTcCameraManager& manager, pTcCamera*& created) {
        return manager.CreateCamera(uniqueId, created);
    });
}

eTcError TcCameraOpenByAddr(uint32_t address, eTcAccess access, hTcCamera* camera)
{
    return OpenCamera(access, camera, [&](cTcCameraManager& manager, pTcCamera*& created) {
        return manager.CreateCameraByAddress(address, created);
    });
}

eTcError TcCameraClose(hTcCamera camera)
{
    // Admitted, so that UnInitialize never stops the bus manager under it.
    cTcLibrary& library = TcLibrary();
    cTcLibrary::Admission admission(library);
    if (!admission.Admitted())
        return TcErrBadSequence;
    return TcFold(library.CloseCamera(camera));
}

eTcError TcCameraEventCallbackRegister(hTcCamera camera, TcCameraEventCallback callback,
                                       void* context)
{
    cTcCameraHold hold(camera);
    if (hold.Refusal().Failed())
        return TcFold(hold.Refusal());
    if (!callback)
        return TcErrBadParameter;
    tTcStatus connected = TcLockedCall(hold.Camera(), [](pTcCamera& held) -> tTcStatus {
        return held.IsConnected() ? tTcStatus::Success : tTcStatus::Unplugged;
    });
    if (connected.Failed())
        return TcFold(connected);
    // The callback table only after the camera lock is released: deliveries
    // take camera locks from inside callbacks.
    uint32_t uniqueId = hold.Camera().UniqueId();
    return TcFold(TcLibrary().Manager().RegisterEventCallback(uniqueId, camera, callback, context));
}

eTcError TcCameraEventCallbackUnRegister(hTcCamera camera, TcCameraEventCallback callback)
{
    uint32_t uniqueId = 0;
    {
        cTcCameraHold hold(camera);
        if (hold.Refusal().Failed())
            return TcFold(hold.Refusal());
        if (!callback)
            return TcErrBadParameter;
        uniqueId = hold.Camera().UniqueId();
    }
    // Without the hold: the unregister may wait for a delivery in progress,
    // whose callback may be closing this very camera (which waits for holds).
    return TcFold(TcLibrary().Manager().UnRegisterEventCallback(uniqueId, callback));
}

} // extern "C"
