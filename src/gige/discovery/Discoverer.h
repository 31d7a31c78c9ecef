// The discoverer ("GvDiscoverer"): broadcasts a discovery on every adapter
// once a second, pings every listed device to know whether it can still be
// reached by unicast, seeks devices by IP address on request, and keeps
// one port per adapter up to date as adapters change. Every change goes to
// its observer as a device event, from the discoverer's thread and without
// any of its locks held.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "core/Port.h"
#include "core/Timer.h"
#include "core/Worker.h"
#include "gige/discovery/DeviceEvents.h"
#include "gige/discovery/DeviceMap.h"

class pTcGigEDiscovererObserver {
public:
    virtual ~pTcGigEDiscovererObserver() = default;
    virtual void OnDeviceEvent(eTcDeviceEvent event, uint32_t uniqueId, uint32_t value) = 0;
};

class cTcGigEDiscoverer : public pTcWorker {
public:
    struct Connection {
        uint32_t destination = 0xFFFFFFFF; // host order; broadcast when not reachable
        uint32_t source = 0;               // host order: where its answers came from
        gvcp::Mac deviceMac;
        uint8_t adapterMac[kTcMacSize] = {};
        // From a loader announcement: how the device wants to be answered.
        // Its source and adapter are then the announcement's.
        bool unicastAnswers = false;
    };

    cTcGigEDiscoverer(pTcGigEDiscovererObserver* observer, bool discoveryEnabled);
    ~cTcGigEDiscoverer() override;

    // Any thread: look for the device at this address (network order), or
    // stop looking. Several callers may seek the same or different addresses
    // at once: each on adds one seeker of the address, each off removes one.
    tTcStatus Seek(uint32_t address, bool on);
    // Whether the device announced itself in loader mode.
    bool IsLoader(uint32_t id);
    // Any thread: hands TcDevLoaderLost for the device to the observer on
    // the discoverer's thread.
    tTcStatus PostLoaderLost(uint32_t id);

    // Queries, any thread; NotFound for an unknown id.
    tTcStatus SourceAddressOf(uint32_t id, uint32_t& address);
    tTcStatus ConnectionInfo(uint32_t id, Connection& connection);
    tTcStatus CopyAnnouncement(uint32_t id, gvcp::DiscoveryInfo& announcement);
    bool IsReachable(uint32_t id);
    // Pings have judged it unreachable (not merely: not judged yet).
    bool IsJudgedUnreachable(uint32_t id);
    void SetSessionOpen(uint32_t id, bool open);
    // The device stopped answering its control session: it counts as
    // missing, without an event of its own, until it answers discovery
    // again (which raises TcDevBack).
    void MarkLost(uint32_t id);
    // Any thread, holding none of the library's locks: waits until pings
    // have decided whether the device is reachable, at most timeoutMs.
    // True at once when the verdict is known, or when no verdict is to come
    // (unknown or unlisted id, pings paused, discoverer stopped); false on
    // timeout.
    bool WaitReachabilityKnown(uint32_t id, uint32_t timeoutMs);
    // Records held, at most cTcGigEDeviceMap::kCapacity.
    size_t RecordCount();

protected:
    tTcStatus OnStart() override;
    tTcStatus OnStop(tTcStatus code) override;
    tTcStatus HandleMessage(cTcMessage& message) override;
    tTcStatus OnSignal(int32_t id) override;
    tTcStatus OnPort(int32_t id) override;
    tTcStatus OnError(tTcStatus) override { return tTcStatus::Success; } // keeps running

private:
    enum : int32_t {
        DiscoveryTimerId = 1001,
        PortId = 1002,
        PingTimerId = 1003,
        SeekTimerId = 1004,
        LoaderPortId = 1005
    };
    enum : int32_t { MessageDiscover = 1, MessageSeek = 2, MessageLoaderLost = 3 };

    using tMacKey = std::array<uint8_t, kTcMacSize>;
    struct AdapterPort {
        std::unique_ptr<cTcPort> port;
        uint16_t addressSum = 0;
    };
    struct PendingEvent {
        eTcDeviceEvent event;
        uint32_t id;
        uint32_t value;
    };
    using tEvents = std::vector<PendingEvent>;

    // Runs a discovery round on the discoverer's thread.
    tTcStatus DiscoverNow();
    void SetUpAdapterPorts(bool rescan);
    // A port that cannot be opened is skipped; the next rescan tries again.
    void OpenAdapterPort(const sTcAdapter& adapter, AdapterPort& entry, const char* verb);
    void DiscoveryRound();
    void PingRound();
    void SendSeeks();
    void OnSeekMessage(bool on);
    bool IsSeekTarget(const sockaddr_in& source);
    void SendThroughAdapters(const sockaddr_in& destination, const uint8_t* bytes, uint32_t size);
    void OnDiscoveryAnswer(const gvcp::AckHeader& header, const uint8_t* payload,
                           const sockaddr_in& source, const uint8_t* adapterMac);
    void OnPingAnswer(const gvcp::AckHeader& header, const uint8_t* payload,
                      const sockaddr_in& source);
    void OpenLoaderPort(bool on);
    void ForgetLoaderMode(uint32_t id);
    void OnLoaderAnnouncement(uint32_t size, const sockaddr_in& source, uint32_t arrival);
    void OnSeekAnswer(const gvcp::AckHeader& header, const uint8_t* payload,
                      const sockaddr_in& source, const uint8_t* adapterMac);
    // Under the device map's lock.
    static void StoreAnnouncement(sTcDeviceRecord& record, const gvcp::DiscoveryInfo& info,
                                  uint16_t sum, const sockaddr_in& source);
    sTcDeviceRecord* TakeAnnouncement(const uint8_t* raw, uint16_t answerId,
                                      const sockaddr_in& source, const uint8_t* adapterMac,
                                      bool seeked, tEvents& events) TC_REQUIRES(devices);
    void DetectRecord(uint32_t id, sTcDeviceRecord& record, const uint8_t* raw,
                      const gvcp::DiscoveryInfo& info, const sockaddr_in& source, bool seeked,
                      tEvents& events) TC_REQUIRES(devices);
    void RefreshRecord(uint32_t id, sTcDeviceRecord& record, const uint8_t* raw,
                       const gvcp::DiscoveryInfo& info, const sockaddr_in& source, bool seeked,
                       tEvents& events) TC_REQUIRES(devices);
    sTcDeviceRecord* AdmitRecord(uint32_t id, bool& created) TC_REQUIRES(devices);
    bool PingDue(uint32_t id, sTcDeviceRecord& record, bool everyone, tEvents& events)
        TC_REQUIRES(devices);
    void MarkMissing(uint32_t id, sTcDeviceRecord& record, tEvents& events) TC_REQUIRES(devices);
    bool Outlived(uint32_t id, sTcDeviceRecord& record) TC_REQUIRES(devices);
    void ForgetSilentRecords(tEvents& events) TC_REQUIRES(devices);
    bool AwaitsVerdict(uint32_t id) TC_REQUIRES(devices);
    bool IsHeldBySession(uint32_t id) const TC_REQUIRES(devices)
    {
        return heldBySession.count(id) != 0;
    }
    template <size_t N>
    static bool IsRecent(const uint16_t (&ids)[N], uint16_t id);
    template <size_t N>
    static void Remember(uint16_t (&ids)[N], uint16_t id);
    void Deliver(const tEvents& events);
    uint16_t NextRequestId();

    pTcGigEDiscovererObserver* const observer;
    const bool discoveryEnabled;
    cTcGigEDeviceMap devices;
    std::set<uint32_t> heldBySession TC_GUARDED_BY(devices);
    std::condition_variable_any verdicts; // with devices: a reachability verdict or its end
    std::atomic<bool> running{false};
    bool tableFullTraced = false;                // guarded by devices
    std::map<tMacKey, AdapterPort> adapterPorts; // the discoverer's thread only
    cTcTimer discoveryTimer{DiscoveryTimerId};
    cTcTimer pingTimer{PingTimerId};
    cTcTimer seekTimer{SeekTimerId};
    cTcPort anyPort{PortId, 0};
    std::unique_ptr<cTcPort> loaderPort;
    uint8_t buffer[gvcp::kBufferSize] = {};
    uint16_t requestId = 1;
    // Request ids of the latest rounds: only answers to them are taken (the
    // discoverer's thread only). Two discovery rounds and eight ping rounds
    // both span two seconds, so a slow device's late answers still count.
    uint16_t discoveryIds[2] = {};
    uint16_t pingIds[8] = {};
    uint32_t pingRound = 0;
    uint32_t discoveryRound = 1;
    cTcLocker seekLock{{"discoverer seeks", eTcLockLevel::DiscovererSeeks}};
    std::map<uint32_t, uint32_t>
        seekTargets TC_GUARDED_BY(seekLock); // host-order address -> seekers
};
