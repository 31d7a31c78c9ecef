// The GigE transport: the table of known devices with the control session
// attached to each, fed by the discoverer's device events and by the
// sessions' loss reports, which it turns into transport events for the bus
// manager (gige/discovery/DeviceEvents.h).
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "core/JobThreads.h"
#include "core/Locker.h"
#include "gige/control/Session.h"
#include "gige/discovery/DeviceEvents.h"
#include "gige/discovery/Discoverer.h"
#include "gige/loader/Upload.h"

class pTcTransportObserver {
public:
    virtual ~pTcTransportObserver() = default;
    // On the discoverer's or a controller's thread, without the transport's lock.
    virtual void OnTransportEvent(eTcTransportEvent event, uint32_t uniqueId, uint32_t value) = 0;
    // The records of one event packet, on the listener thread of the
    // camera's session, without the transport's lock.
    virtual void OnCameraEvents(uint32_t, const sTcCameraEvent*, uint32_t) {}
};

class cTcGigETransport : private cTcLocker,
                         private pTcGigEDiscovererObserver,
                         private pTcGigESessionObserver,
                         private pTcGigEUploadObserver {
public:
    explicit cTcGigETransport(pTcTransportObserver* owner);
    ~cTcGigETransport() override;

    tTcStatus Start(bool discovery);
    // Drops every device (their cameras are closed before) and stops discovery.
    void Stop();
    // No loader channel is opened any more; waits for those being opened
    // (and their events). Before the event's receivers stop.
    void StopLoaderOpeners();

    // Present devices whose reachability matches, in ascending id order.
    std::vector<uint32_t> List(bool reachable);
    // Present devices in loader mode, in ascending id order.
    std::vector<uint32_t> ListLoaders();
    bool IsPresent(uint32_t id);
    bool IsOpenable(uint32_t id);
    bool IsListable(uint32_t id);

    // NotFound unknown, Unplugged not present, AlreadyExists exclusive when one is open already.
    // An exclusive session stays attached until CloseSession; a
    // non-exclusive one belongs to the caller. The session's controller
    // thread starts without the transport's lock held.
    tTcStatus CreateSession(uint32_t id, std::unique_ptr<cTcGigESession>& session);
    tTcStatus CreateExclusiveSession(uint32_t id, cTcGigESession*& session);
    tTcStatus CloseSession(uint32_t id);

    // A present device in loader mode (never listed nor opened).
    bool IsLoader(uint32_t id);
    // What its loader channel read of a loader-mode device; NotFound while
    // nothing has been read.
    tTcStatus LoaderIdentity(uint32_t id, sTcLoaderIdentity& identity);

    cTcGigEDiscoverer* Discoverer() { return discoverer.get(); }
    // Devices known, present or not.
    size_t EntryCount();

private:
    struct Entry {
        bool present = false;
        bool reachable = false;
        bool loader = false;                     // in loader mode: never listed nor opened
        bool sessionStarting = false;            // an exclusive session is being made
        std::unique_ptr<cTcGigESession> session; // the exclusive one
        // Loader mode: the open loader channel, one being opened without
        // the lock, and what this stay in the loader has told so far.
        std::unique_ptr<cTcGigEUpload> upload;
        bool uploadStarting = false;
        bool loaderReported = false; // its link event went out
        bool identityKnown = false;
        sTcLoaderIdentity identity;
    };

    void OnDeviceEvent(eTcDeviceEvent event, uint32_t id, uint32_t value) override;
    // Under the lock: the entry follows the device; the transport event to
    // raise, if any.
    std::optional<eTcTransportEvent> Follow(eTcDeviceEvent event, uint32_t id, uint32_t value,
                                            Entry& entry) TC_REQUIRES(TC_OWN_LOCK);
    std::optional<eTcTransportEvent> FollowNetworkChange(uint32_t id, Entry& entry)
        TC_REQUIRES(TC_OWN_LOCK);
    void OnSessionLost(cTcGigESession& session) override;
    // Loader mode. On the discoverer's thread the device is marked and
    // queued; a few "GvLoader" jobs open the channels and read the
    // identities without the lock (a silent loader takes 1.2 s, which the
    // discoverer must not wait for), then check the entry again.
    void FollowLoader(uint32_t id);
    bool StartUpload(uint32_t id) TC_REQUIRES(TC_OWN_LOCK);
    void RunLoaderOpener();
    bool NextLoaderToOpen(uint32_t& id);
    void OpenLoader(uint32_t id);
    bool OpenUpload(uint32_t id, std::unique_ptr<cTcGigEUpload>& upload,
                    sTcLoaderIdentity& identity);
    // Whether the link event is due.
    bool AttachUpload(uint32_t id, std::unique_ptr<cTcGigEUpload>& upload, bool identified,
                      const sTcLoaderIdentity& identity);
    // On the controller's thread: posted to the discoverer's, which may
    // take the lock and end the channel.
    void OnUploadLost(uint32_t id) override;
    void DropLostUpload(uint32_t id);
    // Under the lock: the device left loader mode; its channel, to close
    // without the lock.
    static std::unique_ptr<cTcGigEUpload> EndLoaderStay(Entry& entry);
    static void CloseUpload(std::unique_ptr<cTcGigEUpload> upload);
    void OnSessionEvents(cTcGigESession& session, const sTcCameraEvent* records,
                         uint32_t count) override;
    // Drops the entry of a device discovery forgot, unless a session holds it.
    void Forget(uint32_t id);
    tTcStatus NewSession(uint32_t id, std::unique_ptr<cTcGigESession>& session);
    // Attaches a session made without the lock; NotFound when the entry went meanwhile.
    tTcStatus AttachExclusive(uint32_t id, tTcStatus made,
                              std::unique_ptr<cTcGigESession>& session);
    template <class Test>
    bool EntryIs(uint32_t id, Test&& test);
    // NotFound unknown, Unplugged not present; under the lock.
    tTcStatus PresentEntryLocked(uint32_t id, Entry*& entry) TC_REQUIRES(TC_OWN_LOCK);

    pTcTransportObserver* const owner;
    std::map<uint32_t, Entry> entries TC_GUARDED_BY(TC_OWN_LOCK);
    std::unique_ptr<cTcGigEDiscoverer> discoverer;

    static constexpr uint32_t kLoaderOpeners = 4;
    std::deque<uint32_t> loadersToOpen TC_GUARDED_BY(TC_OWN_LOCK);
    uint32_t loaderOpeners TC_GUARDED_BY(TC_OWN_LOCK) = 0; // jobs running
    bool loaderOpenersStopped TC_GUARDED_BY(TC_OWN_LOCK) = false;
    cTcJobThreads loaderJobs;
};
