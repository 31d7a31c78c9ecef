#include "api/CameraManager.h"

#include <new>

tTcStatus cTcCameraManager::Start(bool discovery)
{
    if (started)
        return TcIntAlreadyExists;
    started = true;
    discoveryOn = discovery;
    return 0;
}

tTcStatus cTcCameraManager::Stop()
{
    started = false;
    return 0;
}

tTcStatus cTcCameraManager::Count(uint32_t& count, bool)
{
    count = 0;
    return 0;
}

tTcStatus cTcCameraManager::List(sTcCameraInfo*, uint32_t, uint32_t& total, uint32_t& filled, bool)
{
    total = 0;
    filled = 0;
    return 0;
}

tTcStatus cTcCameraManager::Info(uint32_t, sTcCameraInfo&)
{
    return TcErrNotFound;
}

tTcStatus cTcCameraManager::FindByAddress(uint32_t, uint32_t&)
{
    return TcErrNotFound;
}

tTcStatus cTcCameraManager::CreateCamera(uint32_t, pTcCamera*&)
{
    return TcErrNotFound;
}

tTcStatus cTcCameraManager::CreateCameraByAddress(uint32_t, pTcCamera*&)
{
    return TcErrNotFound;
}

tTcStatus cTcCameraManager::ReleaseCamera(uint32_t)
{
    return TcErrNotFound;
}

cTcCameraManager::tLinkTable& cTcCameraManager::LinkTable(eTcLinkEvent event)
{
    switch (event) {
    case TcLinkRemove: return removeCallbacks;
    case TcLinkLoader: return loaderCallbacks;
    default: return addCallbacks;
    }
}

tTcStatus cTcCameraManager::RegisterLinkCallback(eTcLinkEvent event, TcLinkCallback callback,
                                                 void* context)
{
    cTcLockGuard guard(tableLock);
    try {
        LinkTable(event).emplace(callback, context); // keeps an existing context
    } catch (const std::bad_alloc&) {
        return TcIntNoMemory;
    }
    return 0;
}

tTcStatus cTcCameraManager::UnRegisterLinkCallback(eTcLinkEvent event, TcLinkCallback callback)
{
    cTcLockGuard guard(tableLock);
    return LinkTable(event).erase(callback) == 1 ? 0 : TcErrNotFound;
}

tTcStatus cTcCameraManager::RegisterEventCallback(uint32_t uniqueId, hTcCamera handle,
                                                  TcCameraEventCallback callback, void* context)
{
    cTcLockGuard guard(tableLock);
    try {
        auto& registrations = eventCallbacks[uniqueId];
        for (const EventRegistration& registration : registrations)
            if (registration.callback == callback)
                return 0;
        registrations.push_back({callback, context, handle});
    } catch (const std::bad_alloc&) {
        return TcIntNoMemory;
    }
    return 0;
}

tTcStatus cTcCameraManager::UnRegisterEventCallback(uint32_t uniqueId,
                                                    TcCameraEventCallback callback)
{
    cTcLockGuard guard(tableLock);
    auto found = eventCallbacks.find(uniqueId);
    if (found == eventCallbacks.end())
        return TcErrNotFound;
    auto& registrations = found->second;
    for (auto it = registrations.begin(); it != registrations.end(); ++it) {
        if (it->callback == callback) {
            registrations.erase(it);
            break;
        }
    }
    if (registrations.empty())
        eventCallbacks.erase(found);
    return 0;
}

tTcStatus cTcCameraManager::IpSettingsGet(uint32_t, sTcIpSettings&)
{
    return TcErrNotFound;
}

tTcStatus cTcCameraManager::IpSettingsChange(uint32_t, const sTcIpSettings&)
{
    return TcErrNotFound;
}
