// The library's single entry into the set of cameras: answers the list and
// description calls from the bus manager's records, creates and releases
// camera objects for open and close, and keeps the application's callback
// tables. Every operation is safe from any thread: the bus manager guards
// its tables and the callback tables have their own lock, so no caller holds
// a lock of the manager while it waits for a camera.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "api/Camera.h"
#include "core/Locker.h"
#include "gige/discovery/BusManager.h"
#include "tessra.h"

class cTcCameraManager : private cTcLocker,
                         private pTcLinkObserver,
                         private pTcCameraEventObserver {
public:
    using cTcLocker::Status;

    cTcCameraManager();
    ~cTcCameraManager() override;

    tTcStatus Start(bool discovery);
    // Cuts waits for cameras short (seeks by address) before a Stop.
    void AbortWaits();
    tTcStatus Stop();

    // Number of present cameras, reachable (unreachable false) or not.
    tTcStatus Count(uint32_t& count, bool unreachable);
    // Fills up to length descriptions in ascending id order; total counts
    // every matching camera.
    tTcStatus List(sTcCameraInfo* list, uint32_t length, uint32_t& total, uint32_t& filled,
                   bool unreachable);
    tTcStatus Info(uint32_t uniqueId, sTcCameraInfo& info);
    // address in network order.
    tTcStatus FindByAddress(uint32_t address, uint32_t& uniqueId);
    tTcStatus CreateCamera(uint32_t uniqueId, pTcCamera*& camera);
    tTcStatus CreateCameraByAddress(uint32_t address, pTcCamera*& camera);
    tTcStatus ReleaseCamera(uint32_t uniqueId);
    // A session of the caller's own, for a short job on the camera.
    tTcStatus CreateTemporarySession(uint32_t uniqueId, std::unique_ptr<cTcGigESession>& session);

    // Event 2 selects the remove table, 3 the loader table, any other the add
    // table. A second registration keeps the first context.
    tTcStatus RegisterLinkCallback(eTcLinkEvent event, TcLinkCallback callback, void* context);
    // NotFound when the callback is not registered for that event. Returns once no
    // delivery to it is in progress, unless called from inside one.
    tTcStatus UnRegisterLinkCallback(eTcLinkEvent event, TcLinkCallback callback);

    // Camera-event registrations, kept per camera in registration order; a
    // callback already registered for the camera keeps its context, but takes
    // the new handle (the camera may have been reopened).
    tTcStatus RegisterEventCallback(uint32_t uniqueId, hTcCamera handle,
                                    TcCameraEventCallback callback, void* context);
    // The handle is closing: its registrations end, so no event carries it
    // any more (a delivery already under way finishes).
    void EndEventRegistrations(uint32_t uniqueId, hTcCamera handle);
    // NotFound when the camera has no registration at all; an unknown callback is no error.
    // Returns once no delivery to the callback is in progress, unless called
    // from inside one.
    tTcStatus UnRegisterEventCallback(uint32_t uniqueId, TcCameraEventCallback callback);

private:
    using tLinkTable = std::map<TcLinkCallback, void*>;
    struct EventRegistration {
        TcCameraEventCallback callback;
        void* context;
        hTcCamera handle;
    };
    struct Delivery {
        TcLinkCallback callback;
        std::thread::id thread;
    };

    struct EventDelivery {
        uint32_t uniqueId;
        TcCameraEventCallback callback;
        std::thread::id thread;
    };

    void OnLinkEvent(eTcLinkEvent event, uint32_t uniqueId) override;
    void OnCameraEvents(uint32_t uniqueId, const sTcCameraEvent* events, uint32_t count) override;
    // The registration as it stands now, or nullptr when it went meanwhile.
    const EventRegistration* CurrentRegistration(uint32_t uniqueId,
                                                 TcCameraEventCallback callback) const
        TC_REQUIRES(tableMutex);
    bool DeliveringEvents(uint32_t uniqueId, TcCameraEventCallback callback) const
        TC_REQUIRES(tableMutex);
    tLinkTable& LinkTable(eTcLinkEvent event) TC_REQUIRES(tableMutex);
    bool Delivering(TcLinkCallback callback) const TC_REQUIRES(tableMutex);

    std::unique_ptr<cTcGigEBusManager> busManager;
    bool started = false;

    // The callback tables; deliveries copy them and call without the lock.
    cTcMutex tableMutex{{"callback tables", eTcLockLevel::CallbackTables}};
    std::condition_variable_any deliveryEnded;
    tLinkTable addCallbacks TC_GUARDED_BY(tableMutex);
    tLinkTable removeCallbacks TC_GUARDED_BY(tableMutex);
    tLinkTable loaderCallbacks TC_GUARDED_BY(tableMutex);
    std::vector<Delivery> deliveries TC_GUARDED_BY(tableMutex);
    std::map<uint32_t, std::vector<EventRegistration>> eventCallbacks TC_GUARDED_BY(tableMutex);
    std::vector<EventDelivery> eventDeliveries TC_GUARDED_BY(tableMutex);
};
