// The camera manager's window onto the GigE network: the camera information
// table, opening and closing cameras on the transport's sessions, seeking a
// camera by address, and turning transport events into link events
// (gige/discovery/DeviceEvents.h) that the plug-and-play notifier delivers on
// its own thread.
//
// No lock is held across network I/O or a wait: a camera is described from
// the device on a job thread of its own, a seek waits on a condition of its
// caller, and opens and closes reserve the camera's record, then talk to the
// device without the table lock.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "api/GigECamera.h"
#include "core/JobThreads.h"
#include "gige/discovery/EventNotifier.h"
#include "gige/discovery/PnPNotifier.h"
#include "gige/discovery/Transport.h"

class cTcGigEBusManager : private pTcTransportObserver {
public:
    // eventObserver: where camera events go (nullptr: nowhere).
    explicit cTcGigEBusManager(pTcLinkObserver* linkObserver,
                               pTcCameraEventObserver* eventObserver = nullptr);
    ~cTcGigEBusManager() override;

    tTcStatus Start(bool discovery);
    // Ends seeks in progress (they fail with Timeout) and refuses new ones until
    // the next Start. Descriptions from the device are abandoned likewise:
    // their commands end at once and what they read is dropped.
    void AbortWaits();
    // Closes every camera, stops the notifier and the transport.
    void Stop();

    // which 0: reachable cameras, 1: unreachable ones, other: InternalFault. A reachable
    // camera counts once it has been described (its add event is due).
    tTcStatus CameraCount(uint32_t which, uint32_t& count);
    tTcStatus CameraList(sTcCameraInfo* infos, uint32_t capacity, uint32_t& listed, uint32_t& total,
                         uint32_t which);
    // NotFound unless the camera is known and present. Describes a reachable
    // camera from the device first when that has not been done yet.
    tTcStatus CameraInfo(uint32_t id, sTcCameraInfo& info);
    // NotFound unknown or not present, AlreadyExists when already open (or opening, or
    // closing) here.
    tTcStatus OpenCamera(uint32_t id, pTcCamera*& camera);
    // address in network order; NotFound when nobody answers within 4 s.
    tTcStatus OpenCameraByAddress(uint32_t address, pTcCamera*& camera);
    tTcStatus CloseCamera(uint32_t id);
    // address in network order; Timeout when nobody answers within 4 s.
    tTcStatus FindByAddress(uint32_t address, uint32_t& id);
    // A session of the caller's own on an openable camera, for a short job
    // (IP settings) whether or not the camera is open here.
    tTcStatus CreateTemporarySession(uint32_t id, std::unique_ptr<cTcGigESession>& session);

    static constexpr uint32_t kSeekLimit = 4000;
    // How long an open or a description waits for discovery's first verdict
    // on reachability.
    static constexpr uint32_t kReachabilityWait = 1500;

private:
    struct CameraRecord {
        sTcCameraInfo info{};
        bool described = false;  // info holds what the device itself said
        bool describing = false; // a description from the device is under way
        bool announced = false;  // an add event went out, and no remove since
        bool busy = false;       // an open or close of it is under way
        std::unique_ptr<cTcGigECamera> camera;
    };
    struct SeekWaiter {
        uint32_t address = 0; // host order
        uint32_t id = 0;
        bool found = false;
    };

    void OnTransportEvent(eTcTransportEvent event, uint32_t id, uint32_t value) override;
    void OnCameraEvents(uint32_t id, const sTcCameraEvent* records, uint32_t count) override;
    tTcStatus StartEventNotifier();
    CameraRecord* Record(uint32_t id) TC_REQUIRES(tableMutex);
    CameraRecord* Find(uint32_t id) TC_REQUIRES(tableMutex);
    // Holding no lock: until pings have judged whether a device discovery
    // has just seen answers by unicast (at most kReachabilityWait).
    void WaitForReachabilityVerdict(uint32_t id);
    bool IsJudgedUnreachable(uint32_t id);
    // Starts describing the camera from the device on a job thread.
    void DescribeInBackground(uint32_t id, CameraRecord& record) TC_REQUIRES(tableMutex);
    // Describes the camera from the device on the calling thread (or waits
    // for the description under way), holding no lock while it talks.
    tTcStatus DescribeNow(uint32_t id) TC_EXCLUDES(tableMutex);
    // Keeps a description and posts the add event it makes due, whichever
    // path described the camera. Cancelled when descriptions were abandoned
    // meanwhile (nothing kept), else result.
    tTcStatus CommitDescription(uint32_t id, tTcStatus result, const sTcCameraInfo& info);
    tTcStatus FillFromDevice(uint32_t id, sTcCameraInfo& info);
    tTcStatus FillFromAnnouncement(uint32_t id, sTcCameraInfo& info);
    tTcStatus LoaderInfo(uint32_t id, sTcCameraInfo& info);
    // False until the camera has been described from the device.
    bool DescribedInfo(uint32_t id, sTcCameraInfo* info);
    bool KnownAddress(uint32_t address, uint32_t& id);
    void SeekAnswered(uint32_t address, uint32_t id);
    // The camera record follows the transport event.
    void UpdateRecord(eTcTransportEvent event, uint32_t id, uint32_t value);
    // Link events come in pairs: an add only for a camera that is not
    // announced, a remove only for one that is.
    void Notify(eTcLinkEvent event, uint32_t id);
    void NotifyAdd(uint32_t id);
    void NotifyRemove(uint32_t id);
    void PostLinkEvent(eTcLinkEvent event, uint32_t id);
    void RenameFromAnnouncement(uint32_t id);

    pTcLinkObserver* const linkObserver;
    cTcMutex tableMutex{{"bus table", eTcLockLevel::BusTable}};
    std::condition_variable_any described; // a description ended
    std::map<uint32_t, CameraRecord> cameras TC_GUARDED_BY(tableMutex);
    cTcGigETransport transport{this};
    std::unique_ptr<cTcPnPNotifier> notifier;
    pTcCameraEventObserver* const eventObserver;
    // From Start until after the transport stopped: the sessions' listeners
    // queue into it, and none outlives the transport.
    std::unique_ptr<cTcEventNotifier> eventNotifier;
    cTcJobThreads jobs;
    std::atomic<bool> stopping{false}; // set under the table lock
    // The sessions describing cameras from the device right now, so that an
    // uninitialisation need not wait for a slow device's answers.
    class DescriberWatch;
    std::vector<cTcGigESession*> describers TC_GUARDED_BY(tableMutex);
    bool descriptionsAbandoned TC_GUARDED_BY(tableMutex) = false;

    cTcMutex seekMutex{{"bus seeks", eTcLockLevel::BusSeeks}};
    std::condition_variable_any seekChanged;
    std::list<SeekWaiter*> seekers TC_GUARDED_BY(seekMutex);
    bool seeksAborted TC_GUARDED_BY(seekMutex) = false;
};
