// The library's single entry into the set of cameras: answers the list and
// description calls, creates and releases camera objects for open and close,
// and keeps the application's link-callback tables. The exports hold the
// manager lock around every operation.
//
// The bus manager that finds cameras on the network is not attached yet:
// until it is, the manager knows no camera and every lookup answers "not
// found".
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "api/Camera.h"
#include "core/Locker.h"
#include "tessra.h"

class cTcCameraManager : public cTcLocker {
public:
    cTcCameraManager() = default;

    tTcStatus Start(bool discovery);
    tTcStatus Stop();

    // Number of present cameras, reachable (unreachable false) or not.
    tTcStatus Count(uint32_t& count, bool unreachable);
    // Fills up to length descriptions in ascending id order; total counts
    // every matching camera.
    tTcStatus List(sTcCameraInfo* list, uint32_t length, uint32_t& total, uint32_t& filled,
                   bool unreachable);
    tTcStatus Info(uint32_t uniqueId, sTcCameraInfo& info);
    tTcStatus FindByAddress(uint32_t address, uint32_t& uniqueId);
    tTcStatus CreateCamera(uint32_t uniqueId, pTcCamera*& camera);
    tTcStatus CreateCameraByAddress(uint32_t address, pTcCamera*& camera);
    tTcStatus ReleaseCamera(uint32_t uniqueId);

    // Event 2 selects the remove table, 3 the loader table, any other the add
    // table. A second registration keeps the first context.
    tTcStatus RegisterLinkCallback(eTcLinkEvent event, TcLinkCallback callback, void* context);
    // 6 when the callback is not registered for that event.
    tTcStatus UnRegisterLinkCallback(eTcLinkEvent event, TcLinkCallback callback);

    // Camera-event registrations, kept per camera in registration order; a
    // callback already registered for the camera is not added again.
    tTcStatus RegisterEventCallback(uint32_t uniqueId, hTcCamera handle,
                                    TcCameraEventCallback callback, void* context);
    // 6 when the camera has no registration at all; an unknown callback is no error.
    tTcStatus UnRegisterEventCallback(uint32_t uniqueId, TcCameraEventCallback callback);

    // IP configuration of a camera, open or not.
    tTcStatus IpSettingsGet(uint32_t uniqueId, sTcIpSettings& settings);
    tTcStatus IpSettingsChange(uint32_t uniqueId, const sTcIpSettings& settings);

private:
    using tLinkTable = std::map<TcLinkCallback, void*>;
    struct EventRegistration {
        TcCameraEventCallback callback;
        void* context;
        hTcCamera handle;
    };
    tLinkTable& LinkTable(eTcLinkEvent event);

    bool started = false;
    bool discoveryOn = false;
    cTcLocker tableLock;
    tLinkTable addCallbacks;
    tLinkTable removeCallbacks;
    tLinkTable loaderCallbacks;
    std::map<uint32_t, std::vector<EventRegistration>> eventCallbacks;
};
