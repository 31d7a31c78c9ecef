/*
 * Forwards listing, opening and closing of cameras to the bus manager, and passes link and camera
 * events on to the callbacks the application registered. Both event paths work alike: copy the
 * table under tableMutex, then for each callback look it up again and record a delivery under the
 * lock, call it with the lock released, and remove the record. The unregister methods erase the
 * entry first and then wait on deliveryEnded until no other thread is recorded as delivering to
 * that callback.
 */
#include "api/CameraManager.h"

#include <algorithm>
#include <new>

#include "core/Trace.h"

// The bus manager gets this object twice, as link observer and as camera-event observer. A failed
// allocation lands in status instead of throwing; the forwarding methods use busManager without a
// test, so status has to be looked at first.
cTcCameraManager::cTcCameraManager()
    : cTcLocker({"camera manager", eTcLockLevel::CameraManager}),
      busManager(new (std::nothrow) cTcGigEBusManager(this, this))
{
    if (!busManager)
        status = tTcStatus::NoMemory;
}

cTcCameraManager::~cTcCameraManager() = default;

tTcStatus cTcCameraManager::Start(bool discovery)
{
    if (started)
        return tTcStatus::AlreadyExists;
    tTcStatus result = busManager->Start(discovery);
    if (result.Failed()) {
        // Stop also runs after a failed start, and started stays false, so a later Start is not
        // refused with AlreadyExists.
        busManager->Stop();
        return result;
    }
    started = true;
    return tTcStatus::Success;
}

void cTcCameraManager::AbortWaits()
{
    busManager->AbortWaits();
}

tTcStatus cTcCameraManager::Stop()
{
    busManager->Stop();
    // Clearing the flag lets Start run again after a Stop.
    started = false;
    return tTcStatus::Success;
}

tTcStatus cTcCameraManager::Count(uint32_t& count, bool unreachable)
{
    return busManager->CameraCount(unreachable ? 1 : 0, count);
}

tTcStatus cTcCameraManager::List(sTcCameraInfo* list, uint32_t length, uint32_t& total,
                                 uint32_t& filled, bool unreachable)
{
    // The bus manager takes filled before total, the reverse of this method's own order. Both are
    // uint32_t references, so swapping them would compile without a warning.
    return busManager->CameraList(list, length, filled, total, unreachable ? 1 : 0);
}

tTcStatus cTcCameraManager::Info(uint32_t uniqueId, sTcCameraInfo& info)
{
    return busManager->CameraInfo(uniqueId, info);
}

tTcStatus cTcCameraManager::FindByAddress(uint32_t address, uint32_t& uniqueId)
{
    return busManager->FindByAddress(address, uniqueId);
}

// The camera comes back as a plain pointer. When a later step of the open fails, FinishOpen gives
// it up through ReleaseCamera with the camera's unique id.
tTcStatus cTcCameraManager::CreateCamera(uint32_t uniqueId, pTcCamera*& camera)
{
    return busManager->OpenCamera(uniqueId, camera);
}

tTcStatus cTcCameraManager::CreateCameraByAddress(uint32_t address, pTcCamera*& camera)
{
    return busManager->OpenCameraByAddress(address, camera);
}

tTcStatus cTcCameraManager::ReleaseCamera(uint32_t uniqueId)
{
    return busManager->CloseCamera(uniqueId);
}

tTcStatus cTcCameraManager::CreateTemporarySession(uint32_t uniqueId,
                                                   std::unique_ptr<cTcGigESession>& session)
{
    return busManager->CreateTemporarySession(uniqueId, session);
}

// ---- Link callbacks --------------------------------------------------------

cTcCameraManager::tLinkTable& cTcCameraManager::LinkTable(eTcLinkEvent event)
{
    switch (event) {
    case TcLinkRemove:
        return removeCallbacks;
    case TcLinkLoader:
        return loaderCallbacks;
    default:
        return addCallbacks;
    }
}

tTcStatus cTcCameraManager::RegisterLinkCallback(eTcLinkEvent event, TcLinkCallback callback,
                                                 void* context)
{
    cTcGuard guard(tableMutex);
    try {
        LinkTable(event).emplace(callback, context); // keeps an existing context
    } catch (const std::bad_alloc&) {
        return tTcStatus::NoMemory;
    }
    return tTcStatus::Success;
}

// Deliveries on the calling thread do not count: a callback that unregisters itself would
// otherwise wait for its own return. The event is not compared, so a delivery of the same callback
// for another link event also counts.
bool cTcCameraManager::Delivering(TcLinkCallback callback) const
{
    auto self = std::this_thread::get_id();
    return std::any_of(deliveries.begin(), deliveries.end(), [&](const Delivery& delivery) {
        return delivery.callback == callback && delivery.thread != self;
    });
}

tTcStatus cTcCameraManager::UnRegisterLinkCallback(eTcLinkEvent event, TcLinkCallback callback)
{
    cTcWaitGuard guard(tableMutex);
    // Erased before the wait: a delivery not yet recorded then finds the entry gone and skips the
    // call, so only deliveries already recorded have to be waited for.
    if (LinkTable(event).erase(callback) != 1)
        return tTcStatus::NotFound;
    // After this returns the application may free what the callback uses.
    while (Delivering(callback))
        deliveryEnded.wait(guard);
    return tTcStatus::Success;
}

void cTcCameraManager::OnLinkEvent(eTcLinkEvent event, uint32_t uniqueId)
{
    tLinkTable copy;
    {
        cTcGuard guard(tableMutex);
        try {
            copy = LinkTable(event);
        } catch (const std::bad_alloc&) {
            // Without memory for the copy, this event reaches no callback.
            return;
        }
    }
    // In ascending order of callback address, without the table lock, so a
    // callback may call any export and register or unregister.
    for (const auto& [callback, context] : copy) {
        {
            // The lookup and the record share one hold of the lock. An unregister therefore comes
            // either before, and the callback is skipped, or after, and it sees the record and
            // waits. Splitting the two would let a callback run after its unregister had returned.
            cTcGuard guard(tableMutex);
            tLinkTable& table = LinkTable(event);
            if (table.find(callback) == table.end())
                continue; // unregistered meanwhile
            deliveries.push_back({callback, std::this_thread::get_id()});
        }
        callback(context, TcInterfaceEthernet, event, uniqueId);
        {
            cTcGuard guard(tableMutex);
            // Records with the same callback and thread are interchangeable, so the first match
            // will do. The init capture is there because a lambda cannot portably capture a
            // structured binding before C++20.
            auto self = std::find_if(
                deliveries.begin(), deliveries.end(), [delivered = callback](const Delivery& d) {
                    return d.callback == delivered && d.thread == std::this_thread::get_id();
                });
            deliveries.erase(self);
        }
        // Unregister calls for different callbacks, of both kinds, wait on this one condition, so
        // all are woken and each tests its own callback again.
        deliveryEnded.notify_all();
    }
}

// ---- Camera-event callbacks -----------------------------------------------

tTcStatus cTcCameraManager::RegisterEventCallback(uint32_t uniqueId, hTcCamera handle,
                                                  TcCameraEventCallback callback, void* context)
{
    cTcGuard guard(tableMutex);
    try {
        auto& registrations = eventCallbacks[uniqueId];
        // A linear search keeps one entry per callback and camera; new entries go to the end,
        // which gives the registration order.
        for (EventRegistration& registration : registrations) {
            if (registration.callback == callback) {
                registration.handle = handle;
                return tTcStatus::Success;
            }
        }
        registrations.push_back({callback, context, handle});
    } catch (const std::bad_alloc&) {
        return tTcStatus::NoMemory;
    }
    return tTcStatus::Success;
}

tTcStatus cTcCameraManager::UnRegisterEventCallback(uint32_t uniqueId,
                                                    TcCameraEventCallback callback)
{
    cTcWaitGuard guard(tableMutex);
    auto found = eventCallbacks.find(uniqueId);
    if (found == eventCallbacks.end())
        return tTcStatus::NotFound;
    auto& registrations = found->second;
    auto registration =
        std::find_if(registrations.begin(), registrations.end(),
                     [&](const EventRegistration& r) { return r.callback == callback; });
    if (registration != registrations.end())
        registrations.erase(registration);
    // An emptied list is dropped from the map, since a missing key is what makes the next
    // unregister for this camera answer NotFound. The registrations reference must not be used
    // after this.
    if (registrations.empty())
        eventCallbacks.erase(found);
    // After this returns the application may free what the callback uses.
    while (DeliveringEvents(uniqueId, callback))
        deliveryEnded.wait(guard);
    return tTcStatus::Success;
}

// Matches by handle, not by callback: a registration that has moved to a newer handle of the same
// camera survives the closing of the old one. Unlike the unregister, this does not wait for
// running deliveries.
void cTcCameraManager::EndEventRegistrations(uint32_t uniqueId, hTcCamera handle)
{
    cTcGuard guard(tableMutex);
    auto found = eventCallbacks.find(uniqueId);
    if (found == eventCallbacks.end())
        return;
    auto& registrations = found->second;
    registrations.erase(std::remove_if(registrations.begin(), registrations.end(),
                                       [&](const EventRegistration& registration) {
                                           return registration.handle == handle;
                                       }),
                        registrations.end());
    if (registrations.empty())
        eventCallbacks.erase(found);
}

// The pointer leads into the registration vector, which another thread may change once tableMutex
// is released, so callers copy the entry while they still hold the lock.
const cTcCameraManager::EventRegistration*
cTcCameraManager::CurrentRegistration(uint32_t uniqueId, TcCameraEventCallback callback) const
{
    auto found = eventCallbacks.find(uniqueId);
    if (found == eventCallbacks.end())
        return nullptr;
    for (const EventRegistration& registration : found->second)
        if (registration.callback == callback)
            return &registration;
    return nullptr;
}

bool cTcCameraManager::DeliveringEvents(uint32_t uniqueId, TcCameraEventCallback callback) const
{
    auto self = std::this_thread::get_id();
    // Here the camera counts too: the same callback running for another camera does not delay the
    // unregister.
    return std::any_of(eventDeliveries.begin(), eventDeliveries.end(),
                       [&](const EventDelivery& delivery) {
                           return delivery.uniqueId == uniqueId && delivery.callback == callback &&
                                  delivery.thread != self;
                       });
}

// On the event notifier's thread. In registration order, from a copy and
// without the table lock, so a callback may call any export and register or
// unregister; each call takes the handle and context registered now.
void cTcCameraManager::OnCameraEvents(uint32_t uniqueId, const sTcCameraEvent* events,
                                      uint32_t count)
{
    // Only the callbacks are copied. Handle and context are read again just before each call, as a
    // reopen may have changed the handle meanwhile.
    std::vector<TcCameraEventCallback> callbacks;
    {
        cTcGuard guard(tableMutex);
        auto found = eventCallbacks.find(uniqueId);
        if (found == eventCallbacks.end())
            return;
        try {
            for (const EventRegistration& registration : found->second)
                callbacks.push_back(registration.callback);
        } catch (const std::bad_alloc&) {
            return;
        }
    }
    const std::thread::id self = std::this_thread::get_id();
    for (TcCameraEventCallback callback : callbacks) {
        EventRegistration now{};
        {
            cTcGuard guard(tableMutex);
            const EventRegistration* current = CurrentRegistration(uniqueId, callback);
            if (!current)
                continue; // unregistered meanwhile
            // A copy, because the entry may be erased or moved as soon as the lock is released for
            // the call.
            now = *current;
            try {
                eventDeliveries.push_back({uniqueId, callback, self});
            } catch (const std::bad_alloc&) {
                // A delivery that cannot be recorded must not be made, since an unregister would
                // not wait for it. The remaining callbacks still get their turn.
                continue;
            }
        }
        callback(now.context, now.handle, events, count);
        {
            cTcGuard guard(tableMutex);
            auto mine = std::find_if(
                eventDeliveries.begin(), eventDeliveries.end(), [&](const EventDelivery& d) {
                    return d.uniqueId == uniqueId && d.callback == callback && d.thread == self;
                });
            eventDeliveries.erase(mine);
        }
        // Notified after the lock is released, so a woken unregister can take it at once.
        deliveryEnded.notify_all();
    }
}
