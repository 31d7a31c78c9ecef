#include "gige/discovery/Discoverer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>

#include "core/Bytes.h"
#include "core/Trace.h"
#include "gige/control/Controller.h"

namespace {

constexpr uint32_t kDiscoveryPeriod = 1000;
constexpr uint32_t kPingPeriod = 250;
constexpr uint32_t kSeekPeriod = 250;
constexpr uint8_t kMissedRounds = 3;
constexpr uint8_t kMissedPings = 4;
// How long an unlisted record outlives its device's last word, in discovery
// rounds. A loader announces itself every second, so a record that was never
// listed goes soon; a missing camera is remembered for a minute.
constexpr uint16_t kUnlistedLifetime = 5;
constexpr uint16_t kMissingLifetime = 60;
// A seek answer holds exactly the eight values asked for.
constexpr uint32_t kSeekAnswerLength = 32;

// The registers a seek reads: hardware address, IP address, mask, user name.
constexpr uint32_t kSeekRegisters[8] = {gvcp::reg::kMacHigh,
                                        gvcp::reg::kMacLow,
                                        gvcp::reg::kCurrentIp,
                                        gvcp::reg::kCurrentSubnet,
                                        0x00E8,
                                        0x00EC,
                                        0x00F0,
                                        0x00F4};
constexpr uint32_t kPingRegisters[2] = {gvcp::reg::kMacLow, gvcp::reg::kControlPrivilege};

bool Qualifies(const sTcAdapter& adapter)
{
    static const uint8_t zero[kTcMacSize] = {};
    return std::memcmp(adapter.mac, zero, kTcMacSize) != 0 && adapter.address != 0;
}

uint16_t AddressSum(const sTcAdapter& adapter)
{
    uint8_t bytes[8];
    TcPut32(bytes, adapter.address);
    TcPut32(bytes + 4, adapter.netmask);
    return TcInternetChecksum(bytes, sizeof bytes);
}

bool SameEndpoint(const sockaddr_in& a, const sockaddr_in& b)
{
    return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

uint8_t Incremented(uint8_t count)
{
    return count == UINT8_MAX ? count : static_cast<uint8_t>(count + 1);
}

uint16_t Incremented(uint16_t count)
{
    return count == UINT16_MAX ? count : static_cast<uint16_t>(count + 1);
}

bool NetworkDiffers(const gvcp::DiscoveryInfo& a, const gvcp::DiscoveryInfo& b)
{
    return a.address != b.address || a.subnet != b.subnet || a.ipCurrent != b.ipCurrent ||
           a.gateway != b.gateway;
}

// What a changed announcement tells the transport; a change in any other
// field concerns nobody.
std::optional<eTcDeviceEvent> ChangeOf(const gvcp::DiscoveryInfo& now,
                                       const gvcp::DiscoveryInfo& before)
{
    if (NetworkDiffers(now, before))
        return TcDevNetworkChanged;
    if (std::strcmp(now.userName, before.userName) != 0)
        return TcDevNameChanged;
    return std::nullopt;
}

} // namespace

cTcGigEDiscoverer::cTcGigEDiscoverer(pTcGigEDiscovererObserver* deviceObserver, bool discovery)
    : observer(deviceObserver), discoveryEnabled(discovery)
{
    SetName("GvDiscoverer");
    Inherit(discoveryTimer.Status());
    Inherit(pingTimer.Status());
    Inherit(seekTimer.Status());
    Inherit(anyPort.Status());
}

cTcGigEDiscoverer::~cTcGigEDiscoverer()
{
    StopAndWait();
}

uint16_t cTcGigEDiscoverer::NextRequestId()
{
    requestId = gvcp::NextRequestId(requestId);
    return requestId;
}

// ---- Requests from other threads ----------------------------------------

tTcStatus cTcGigEDiscoverer::Seek(uint32_t address, bool on)
{
    uint32_t host = ntohl(address);
    if (host == 0)
        return tTcStatus::Success; // nothing to seek
    {
        cTcLockGuard guard(seekLock);
        if (on) {
            try {
                ++seekTargets[host];
            } catch (const std::bad_alloc&) {
                return tTcStatus::NoMemory;
            }
        } else if (auto found = seekTargets.find(host); found != seekTargets.end()) {
            if (--found->second == 0)
                seekTargets.erase(found);
        }
    }
    return Post(MessageSeek, on ? 1 : 0);
}

tTcStatus cTcGigEDiscoverer::DiscoverNow()
{
    return Post(MessageDiscover, 0);
}

tTcStatus cTcGigEDiscoverer::SourceAddressOf(uint32_t id, uint32_t& address)
{
    cTcLockGuard guard(devices);
    const sTcDeviceRecord* record = devices.Find(id);
    if (!record)
        return tTcStatus::NotFound;
    address = ntohl(record->source.sin_addr.s_addr);
    return tTcStatus::Success;
}

tTcStatus cTcGigEDiscoverer::ConnectionInfo(uint32_t id, Connection& connection)
{
    cTcLockGuard guard(devices);
    const sTcDeviceRecord* record = devices.Find(id);
    if (!record)
        return tTcStatus::NotFound;
    connection.destination = record->reachability == eTcReachability::Reachable
                                 ? ntohl(record->source.sin_addr.s_addr)
                                 : 0xFFFFFFFF;
    connection.source = ntohl(record->source.sin_addr.s_addr);
    connection.deviceMac = record->deviceMac;
    // Also for a device reached by broadcast: on Linux a broadcast leaves
    // through the adapter its socket is tied to, so it must be the one the
    // device was seen on.
    std::memcpy(connection.adapterMac, record->adapterMac, kTcMacSize);
    connection.unicastAnswers = record->unicastAnswers;
    return tTcStatus::Success;
}

tTcStatus cTcGigEDiscoverer::CopyAnnouncement(uint32_t id, gvcp::DiscoveryInfo& announcement)
{
    cTcLockGuard guard(devices);
    const sTcDeviceRecord* record = devices.Find(id);
    if (!record)
        return tTcStatus::NotFound;
    announcement = record->announce;
    return tTcStatus::Success;
}

bool cTcGigEDiscoverer::IsLoader(uint32_t id)
{
    cTcLockGuard guard(devices);
    const sTcDeviceRecord* record = devices.Find(id);
    return record && record->loader;
}

tTcStatus cTcGigEDiscoverer::PostLoaderLost(uint32_t id)
{
    return Post(MessageLoaderLost, id);
}

bool cTcGigEDiscoverer::IsReachable(uint32_t id)
{
    cTcLockGuard guard(devices);
    const sTcDeviceRecord* record = devices.Find(id);
    return record && record->reachability == eTcReachability::Reachable;
}

bool cTcGigEDiscoverer::IsJudgedUnreachable(uint32_t id)
{
    cTcLockGuard guard(devices);
    const sTcDeviceRecord* record = devices.Find(id);
    return record && record->reachability == eTcReachability::Unreachable;
}

void cTcGigEDiscoverer::SetSessionOpen(uint32_t id, bool open)
{
    {
        cTcLockGuard guard(devices);
        // Kept apart from the record, so that the mark holds also while
        // there is none: a held device's record is never forgotten.
        try {
            if (open)
                heldBySession.insert(id);
            else
                heldBySession.erase(id);
        } catch (const std::bad_alloc&) {
            ::Report("session mark of %u lost", id);
        }
        if (sTcDeviceRecord* record = devices.Find(id))
            record->paused = open;
    }
    verdicts.notify_all(); // a paused record gets no verdict
}

bool cTcGigEDiscoverer::AwaitsVerdict(uint32_t id)
{
    const sTcDeviceRecord* record = devices.Find(id);
    return running && record && record->listed && !record->paused &&
           record->reachability == eTcReachability::Unknown;
}

bool cTcGigEDiscoverer::WaitReachabilityKnown(uint32_t id, uint32_t timeoutMs)
{
    cTcWaitGuard<cTcLocker> guard(devices);
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (AwaitsVerdict(id)) {
        if (verdicts.wait_until(guard, until) == std::cv_status::timeout)
            return !AwaitsVerdict(id);
    }
    return true;
}

size_t cTcGigEDiscoverer::RecordCount()
{
    cTcLockGuard guard(devices);
    return devices.Size();
}

// Its loader stopped answering: it left the loader, or it is gone. Either
// way a seek answer may speak for its firmware again (without discovery
// rounds nothing else would); a loader still there announces itself anew.
void cTcGigEDiscoverer::ForgetLoaderMode(uint32_t id)
{
    cTcLockGuard guard(devices);
    sTcDeviceRecord* record = devices.Find(id);
    if (!record || !record->loader)
        return;
    record->loader = false;
    record->reachability = eTcReachability::Unknown; // as when it answers discovery
    record->pingMisses = 0;
}

void cTcGigEDiscoverer::MarkLost(uint32_t id)
{
    cTcLockGuard guard(devices);
    if (sTcDeviceRecord* record = devices.Find(id)) {
        record->listed = false;
        record->silentRounds = 0;
    }
}

// ---- Thread ----------------------------------------------------------------

tTcStatus cTcGigEDiscoverer::OnStart()
{
    SetUpAdapterPorts(false);
    SetPriority(TcPriorityLowest).Ignore(); // lowering needs no privilege
    for (pTcSignaler* signaler :
         std::initializer_list<pTcSignaler*>{&discoveryTimer, &pingTimer, &seekTimer, &anyPort})
        if (signaler != &discoveryTimer || discoveryEnabled)
            if (tTcStatus result = Attach(*signaler); result.Failed())
                return result;
    if (tTcStatus result = pTcWorker::OnStart(); result.Failed())
        return result;
    running = true;
    // Listening before the first broadcast leaves: whoever has seen it may
    // count on the loader port.
    OpenLoaderPort(true);
    if (discoveryEnabled) {
        DiscoverNow().Ignore(); // a refused first round: the timer's next one
        discoveryTimer.Arm(kDiscoveryPeriod).Ignore();
    }
    return tTcStatus::Success;
}

tTcStatus cTcGigEDiscoverer::OnStop(tTcStatus code)
{
    {
        cTcLockGuard guard(devices);
        running = false;
    }
    verdicts.notify_all(); // no ping will come any more
    for (auto& [mac, entry] : adapterPorts)
        if (entry.port)
            Detach(*entry.port).Ignore(); // stopping: the port goes either way
    adapterPorts.clear();
    OpenLoaderPort(false);
    discoveryTimer.Disarm();
    pingTimer.Disarm();
    seekTimer.Disarm();
    for (pTcSignaler* signaler :
         std::initializer_list<pTcSignaler*>{&discoveryTimer, &pingTimer, &seekTimer, &anyPort})
        Detach(*signaler).Ignore(); // one that never attached is simply not there
    return pTcWorker::OnStop(code);
}

tTcStatus cTcGigEDiscoverer::HandleMessage(cTcMessage& message)
{
    switch (message.what) {
    case MessageDiscover:
        DiscoveryRound();
        break;
    case MessageSeek:
        OnSeekMessage(message.param != 0);
        break;
    case MessageLoaderLost:
        ForgetLoaderMode(message.param);
        observer->OnDeviceEvent(TcDevLoaderLost, message.param, 0);
        break;
    default:
        break;
    }
    return tTcStatus::Success;
}

tTcStatus cTcGigEDiscoverer::OnSignal(int32_t id)
{
    switch (id) {
    case DiscoveryTimerId:
        DiscoveryRound();
        break;
    case PingTimerId:
        PingRound();
        break;
    case SeekTimerId:
        SendSeeks();
        break;
    default:
        break;
    }
    return tTcStatus::Success;
}

// ---- Adapter ports -------------------------------------------------------

void cTcGigEDiscoverer::OpenAdapterPort(const sTcAdapter& adapter, AdapterPort& entry,
                                        const char* verb)
{
    const uint8_t* m = adapter.mac;
    ::Trace("%s on %x-%x-%x-%x-%x-%x", verb, m[0], m[1], m[2], m[3], m[4], m[5]);
    auto port = std::make_unique<cTcPort>(PortId, adapter.mac, 0);
    if (port->Status().Failed() || Attach(*port).Failed())
        return;
    entry.port = std::move(port);
    entry.addressSum = AddressSum(adapter);
}

void cTcGigEDiscoverer::SetUpAdapterPorts(bool rescan)
{
    cTcAdapterList adapters;
    if (adapters.Read().Failed())
        return;
    if (rescan) {
        for (auto& [mac, entry] : adapterPorts) {
            const sTcAdapter* adapter = adapters.FindByMac(mac.data());
            bool qualifies = adapter && Qualifies(*adapter);
            const uint8_t* m = mac.data();
            if (!entry.port) {
                if (qualifies)
                    OpenAdapterPort(*adapter, entry, "setting-up");
            } else if (!qualifies) {
                ::Trace("unsetting-up on %x-%x-%x-%x-%x-%x", m[0], m[1], m[2], m[3], m[4], m[5]);
                Detach(*entry.port).Ignore();
                entry.port.reset();
            } else if (AddressSum(*adapter) != entry.addressSum) {
                Detach(*entry.port).Ignore();
                entry.port.reset();
                OpenAdapterPort(*adapter, entry, "resetting-up");
            }
        }
    }
    for (const sTcAdapter& adapter : adapters.Adapters()) {
        if (!Qualifies(adapter))
            continue;
        tMacKey key;
        std::copy(adapter.mac, adapter.mac + kTcMacSize, key.begin());
        if (adapterPorts.count(key) != 0)
            continue;
        OpenAdapterPort(adapter, adapterPorts[key], "setting-up");
    }
}

void cTcGigEDiscoverer::SendThroughAdapters(const sockaddr_in& destination, const uint8_t* bytes,
                                            uint32_t size)
{
    for (auto& [mac, entry] : adapterPorts) {
        uint32_t sent = 0;
        if (entry.port)
            entry.port->SendTo(destination, bytes, size, sent).Ignore(); // the next round retries
    }
}

// ---- Rounds ----------------------------------------------------------------

template <size_t N>
bool cTcGigEDiscoverer::IsRecent(const uint16_t (&ids)[N], uint16_t id)
{
    return id != 0 && std::find(std::begin(ids), std::end(ids), id) != std::end(ids);
}

template <size_t N>
void cTcGigEDiscoverer::Remember(uint16_t (&ids)[N], uint16_t id)
{
    std::copy_backward(std::begin(ids), std::end(ids) - 1, std::end(ids));
    ids[0] = id;
}

// Under the device map's lock. Only a record announced as detected or back
// is listed, so a missing event always follows one of those.
void cTcGigEDiscoverer::MarkMissing(uint32_t id, sTcDeviceRecord& record, tEvents& events)
{
    record.listed = false;
    record.silentRounds = 0;
    events.push_back({TcDevMissing, id, 0});
}

// Under the device map's lock: ages an unlisted record by one round; true
// once it has outlived its device. Held devices never age.
bool cTcGigEDiscoverer::Outlived(uint32_t id, sTcDeviceRecord& record)
{
    if (record.listed || record.paused || IsHeldBySession(id))
        return false;
    record.silentRounds = Incremented(record.silentRounds);
    return record.silentRounds >= (record.everListed ? kMissingLifetime : kUnlistedLifetime);
}

// Under the device map's lock: drops records nobody can miss, so the table
// does not fill up with ids that were made up or are long gone.
void cTcGigEDiscoverer::ForgetSilentRecords(tEvents& events)
{
    auto& records = devices.Records();
    for (auto it = records.begin(); it != records.end();) {
        if (!Outlived(it->first, it->second)) {
            ++it;
            continue;
        }
        ::Trace("Device %u forgotten", it->first);
        events.push_back({TcDevForgotten, it->first, 0});
        it = records.erase(it);
        tableFullTraced = false;
    }
}

void cTcGigEDiscoverer::DiscoveryRound()
{
    uint16_t id = NextRequestId();
    Remember(discoveryIds, id);
    uint32_t size = gvcp::BuildDiscovery(buffer, sizeof buffer, id);
    tEvents events;
    bool pingNeeded = false;
    {
        cTcLockGuard guard(devices);
        for (auto& [recordId, record] : devices.Records()) {
            if (record.seeked) {
                pingNeeded = true;
            } else if (record.listed) {
                if (record.discoveryMisses >= kMissedRounds) {
                    ::Trace("Device %u missing", recordId);
                    MarkMissing(recordId, record, events);
                } else {
                    ++record.discoveryMisses;
                    pingNeeded = true;
                }
            }
        }
        ForgetSilentRecords(events);
    }
    verdicts.notify_all(); // an unlisted device gets no verdict
    if (!pingNeeded)
        pingTimer.Disarm();
    if (discoveryRound % 3 == 0)
        SetUpAdapterPorts(true);
    SendThroughAdapters(TcGvcpEndpoint(INADDR_BROADCAST), buffer, size);
    ++discoveryRound;
    Deliver(events);
}

// Under the device map's lock: whether the record gets a ping this round,
// and the verdict when its pings have run out.
bool cTcGigEDiscoverer::PingDue(uint32_t id, sTcDeviceRecord& record, bool everyone,
                                tEvents& events)
{
    if (record.reachability == eTcReachability::Unknown) {
        // Pinged every round until the first verdict, so that an open that
        // waits for it waits about a second at most.
        if (record.pingMisses < kMissedPings)
            return true;
        record.reachability = eTcReachability::Unreachable;
        ::Trace("%u is not reachable", id);
        return false; // it never was: nothing changes for the observer
    }
    if (!everyone)
        return record.pingMisses > 0;
    if (record.pingMisses < kMissedPings)
        return true;
    if (record.reachability == eTcReachability::Reachable) {
        record.reachability = eTcReachability::Unreachable;
        ::Trace("%u is not reachable", id);
        events.push_back({TcDevReachability, id, 0});
        if (record.seeked) {
            record.seeked = false;
            MarkMissing(id, record, events);
        }
    }
    return false;
}

void cTcGigEDiscoverer::PingRound()
{
    uint16_t id = NextRequestId();
    Remember(pingIds, id);
    uint8_t ping[gvcp::kHeaderSize + 8];
    uint32_t size =
        gvcp::BuildReadRegisters(ping, sizeof ping, gvcp::kFlagAckRequired, id, kPingRegisters, 2);
    bool everyone = pingRound % 4 == 0;
    tEvents events;
    std::vector<sockaddr_in> targets;
    {
        cTcLockGuard guard(devices);
        for (auto& [recordId, record] : devices.Records()) {
            // A loader answers pings too, which says nothing of its firmware.
            if (!record.listed || record.paused || record.loader)
                continue;
            if (PingDue(recordId, record, everyone, events)) {
                targets.push_back(record.source);
                record.pingMisses = Incremented(record.pingMisses);
            }
        }
    }
    verdicts.notify_all();
    for (const sockaddr_in& target : targets) {
        uint32_t sent = 0;
        anyPort.SendTo(target, ping, size, sent).Ignore(); // the next ping retries
    }
    ++pingRound;
    Deliver(events);
}

void cTcGigEDiscoverer::OnSeekMessage(bool on)
{
    bool idle;
    {
        cTcLockGuard guard(seekLock);
        idle = seekTargets.empty();
    }
    if (idle) {
        seekTimer.Disarm();
        return;
    }
    if (on) {
        if (!seekTimer.IsArmed())
            seekTimer.Arm(kSeekPeriod).Ignore(); // a live timer takes any non-zero period
        SendSeeks();                             // the new target at once
    }
}

void cTcGigEDiscoverer::SendSeeks()
{
    std::vector<uint32_t> targets;
    {
        cTcLockGuard guard(seekLock);
        for (const auto& [address, seekers] : seekTargets)
            targets.push_back(address);
    }
    if (targets.empty()) {
        seekTimer.Disarm();
        return;
    }
    for (uint32_t address : targets) {
        uint32_t size = gvcp::BuildReadRegisters(buffer, sizeof buffer, gvcp::kFlagAckRequired,
                                                 NextRequestId(), kSeekRegisters, 8);
        SendThroughAdapters(TcGvcpEndpoint(address), buffer, size);
    }
}

bool cTcGigEDiscoverer::IsSeekTarget(const sockaddr_in& source)
{
    if (source.sin_port != htons(gvcp::kPort))
        return false;
    cTcLockGuard guard(seekLock);
    return seekTargets.count(ntohl(source.sin_addr.s_addr)) != 0;
}

// ---- Answers ---------------------------------------------------------------

void cTcGigEDiscoverer::OpenLoaderPort(bool on)
{
    if (!on) {
        if (loaderPort)
            Detach(*loaderPort).Ignore();
        loaderPort.reset();
        return;
    }
    if (loaderPort)
        return;
    // Another program may hold the port: then loaders go unseen, quietly.
    auto port = std::make_unique<cTcPort>(LoaderPortId, gvcp::kPort);
    // The loader channel goes out through the adapter an announcement came in on.
    port->ReportArrival().Ignore(); // without it: through any adapter
    if (port->Status().Ok() && Attach(*port).Ok())
        loaderPort = std::move(port);
}

namespace {

// The hardware address of the adapter with this interface index; all zero
// when there is none.
void AdapterMacOf(uint32_t index, uint8_t (&mac)[kTcMacSize])
{
    std::memset(mac, 0, kTcMacSize);
    cTcAdapterList adapters;
    if (index == 0 || adapters.Read().Failed())
        return;
    for (const sTcAdapter& adapter : adapters.Adapters())
        if (adapter.index == index)
            std::memcpy(mac, adapter.mac, kTcMacSize);
}

} // namespace

void cTcGigEDiscoverer::OnLoaderAnnouncement(uint32_t size, const sockaddr_in& source,
                                             uint32_t arrival)
{
    gvcp::LoaderAnnouncement announcement;
    if (!gvcp::ParseLoaderAnnouncement(buffer, size, announcement) ||
        !gvcp::HasMakerPrefix(announcement.mac))
        return;
    uint32_t id = gvcp::UniqueIdOf(announcement.mac);
    uint8_t adapterMac[kTcMacSize];
    AdapterMacOf(arrival, adapterMac);
    {
        cTcLockGuard guard(devices);
        // A device a session holds is running its firmware: whoever claims
        // otherwise is not that device.
        if (IsHeldBySession(id))
            return;
        bool created = false;
        sTcDeviceRecord* record = AdmitRecord(id, created);
        if (!record)
            return;
        record->reachability = eTcReachability::Unreachable;
        record->silentRounds = 0;
        record->deviceMac = announcement.mac;
        record->unicastAnswers = announcement.answersByUnicast;
        record->loader = true;
        // The loader channel takes answers from this sender only.
        record->source = source;
        std::memcpy(record->adapterMac, adapterMac, kTcMacSize);
    }
    verdicts.notify_all();
    observer->OnDeviceEvent(TcDevLoader, id, 0);
}

tTcStatus cTcGigEDiscoverer::OnPort(int32_t id)
{
    auto* port = static_cast<cTcPort*>(CurrentSignaler());
    if (!port)
        return tTcStatus::Success;
    sockaddr_in source{};
    uint32_t received = 0;
    uint32_t arrival = 0;
    if (port->ReceiveFrom(&source, buffer, sizeof buffer, received,
                          id == LoaderPortId ? &arrival : nullptr)
            .Failed())
        return tTcStatus::Success;
    if (id == LoaderPortId) {
        OnLoaderAnnouncement(received, source, arrival);
        return tTcStatus::Success;
    }
    gvcp::AckHeader header;
    if (!gvcp::ParseAckHeader(buffer, received, header) || header.status != 0)
        return tTcStatus::Success;
    const uint8_t* payload = buffer + gvcp::kHeaderSize;
    if (header.answer == gvcp::kDiscoveryAck)
        OnDiscoveryAnswer(header, payload, source, port->AdapterMac());
    else if (header.answer == gvcp::kReadRegAck && (header.length == 4 || header.length == 8))
        OnPingAnswer(header, payload, source);
    else if (header.answer == gvcp::kReadRegAck && header.length == kSeekAnswerLength)
        OnSeekAnswer(header, payload, source, port->AdapterMac());
    return tTcStatus::Success;
}

void cTcGigEDiscoverer::OnDiscoveryAnswer(const gvcp::AckHeader& header, const uint8_t* payload,
                                          const sockaddr_in& source, const uint8_t* adapterMac)
{
    // Only answers to one of the last two broadcasts: anything else was not
    // asked for, and would only make up records.
    if (!IsRecent(discoveryIds, header.ackId))
        return;
    gvcp::DiscoveryInfo info;
    if (!gvcp::ParseDiscovery(payload, header.length, info) || !gvcp::HasMakerPrefix(info.mac))
        return;
    tEvents events;
    {
        cTcLockGuard guard(devices);
        TakeAnnouncement(payload, header.ackId, source, adapterMac, false, events);
    }
    Deliver(events);
}

// A device without multi-register reads answers with the first value only
// (hardware address, low half): that proves it reachable just as well, and
// its privilege stays what was last read.
void cTcGigEDiscoverer::OnPingAnswer(const gvcp::AckHeader& header, const uint8_t* payload,
                                     const sockaddr_in& source)
{
    if (!IsRecent(pingIds, header.ackId))
        return;
    uint32_t values[2];
    uint32_t count = gvcp::ParseReadRegisters(payload, header.length, values, 2);
    uint32_t id = values[0] & 0xFFFFFF;
    tEvents events;
    {
        cTcLockGuard guard(devices);
        sTcDeviceRecord* record = devices.Find(id);
        // Only the address the record was pinged at may answer for it, and
        // never its loader.
        if (!record || !SameEndpoint(record->source, source) ||
            record->deviceMac.low != values[0] || record->loader)
            return;
        if (record->reachability != eTcReachability::Reachable) {
            record->reachability = eTcReachability::Reachable;
            ::Trace("%u is reachable", id);
            events.push_back({TcDevReachability, id, 1});
        }
        record->pingMisses = 0;
        if (count == 2 && values[1] != record->privilege) {
            record->privilege = values[1];
            events.push_back({TcDevPrivilegeChanged, id, values[1]});
        }
    }
    verdicts.notify_all();
    Deliver(events);
}

void cTcGigEDiscoverer::OnSeekAnswer(const gvcp::AckHeader& header, const uint8_t* payload,
                                     const sockaddr_in& source, const uint8_t* adapterMac)
{
    if (!IsSeekTarget(source))
        return;
    uint32_t values[8];
    if (gvcp::ParseReadRegisters(payload, header.length, values, 8) != 8)
        return;
    gvcp::Mac mac{static_cast<uint16_t>(values[0]), values[1]};
    if (!gvcp::HasMakerPrefix(mac))
        return;
    ::Trace("Seeked device was reached ...");
    // An announcement that holds what the seek read; the rest stays zero.
    uint8_t raw[gvcp::kDiscoveryAnswerSize] = {};
    TcPut16(raw + 10, static_cast<uint16_t>(values[0]));
    TcPut32(raw + 12, values[1]);
    TcPut32(raw + 36, values[2]);
    TcPut32(raw + 52, values[3]);
    for (int i = 0; i < 4; ++i)
        TcPut32(raw + 232 + 4 * i, values[4 + i]);
    uint32_t id = gvcp::UniqueIdOf(mac);
    uint32_t sourceAddress = ntohl(source.sin_addr.s_addr);
    tEvents events;
    {
        cTcLockGuard guard(devices);
        // A loader answers register reads too: that is no sign of its
        // firmware, which only a discovery answer gives.
        if (const sTcDeviceRecord* known = devices.Find(id); known && known->loader)
            return;
        // Whether it is reachable stays the pings' to judge: a seek leaves
        // through an adapter without routing, so it also reaches a camera
        // on another subnet, which then answers by broadcast.
        sTcDeviceRecord* record =
            TakeAnnouncement(raw, header.ackId, source, adapterMac, true, events);
        if (!record)
            return;
        // Also for a device already listed: whoever waits for the seek
        // learns where the device answers now.
        if (SameEndpoint(record->source, source))
            events.push_back({TcDevSeekAnswered, id, sourceAddress});
    }
    Deliver(events);
}

void cTcGigEDiscoverer::StoreAnnouncement(sTcDeviceRecord& record, const gvcp::DiscoveryInfo& info,
                                          uint16_t sum, const sockaddr_in& source)
{
    record.source = source;
    record.deviceMac = info.mac;
    record.announceSum = sum;
    record.announce = info;
}

// Under the device map's lock. A full table refuses new ids, never evicts a
// listed camera; one trace line says so until room is made again.
sTcDeviceRecord* cTcGigEDiscoverer::AdmitRecord(uint32_t id, bool& created)
{
    created = false;
    if (sTcDeviceRecord* record = devices.Find(id))
        return record;
    if (devices.Full()) {
        if (!tableFullTraced)
            ::Trace("Device table full (%zu): new devices are ignored", devices.Size());
        tableFullTraced = true;
        return nullptr;
    }
    sTcDeviceRecord* record = devices.Get(id);
    if (!record)
        return nullptr;
    created = true;
    record->paused = IsHeldBySession(id);
    return record;
}

void cTcGigEDiscoverer::DetectRecord(uint32_t id, sTcDeviceRecord& record, const uint8_t* raw,
                                     const gvcp::DiscoveryInfo& info, const sockaddr_in& source,
                                     bool seeked, tEvents& events)
{
    StoreAnnouncement(record, info, TcInternetChecksum(raw, gvcp::kDiscoveryAnswerSize), source);
    record.seeked = seeked;
    ::Trace("Device %u detected", id);
    events.push_back({TcDevDetected, id, ntohl(source.sin_addr.s_addr)});
}

void cTcGigEDiscoverer::RefreshRecord(uint32_t id, sTcDeviceRecord& record, const uint8_t* raw,
                                      const gvcp::DiscoveryInfo& info, const sockaddr_in& source,
                                      bool seeked, tEvents& events)
{
    uint16_t sum = TcInternetChecksum(raw, gvcp::kDiscoveryAnswerSize);
    // A device that answers discovery runs its firmware again: it leaves
    // loader mode (for the transport too, through the back event), and
    // whether pings reach it is to be found out anew.
    bool leftLoader = record.loader;
    if (leftLoader) {
        record.loader = false;
        record.reachability = eTcReachability::Unknown;
        record.pingMisses = 0;
    }
    if (record.listed && !leftLoader) {
        if (sum != record.announceSum) {
            ::Trace("Device %u something have changed!", id);
            std::optional<eTcDeviceEvent> change = ChangeOf(info, record.announce);
            StoreAnnouncement(record, info, sum, source);
            if (change)
                events.push_back({*change, id, 0});
        }
    } else {
        StoreAnnouncement(record, info, sum, source);
        ::Trace("Device %u is back", id);
        events.push_back({TcDevBack, id, ntohl(source.sin_addr.s_addr)});
    }
    record.seeked = seeked;
}

sTcDeviceRecord* cTcGigEDiscoverer::TakeAnnouncement(const uint8_t* raw, uint16_t answerId,
                                                     const sockaddr_in& source,
                                                     const uint8_t* adapterMac, bool seeked,
                                                     tEvents& events)
{
    gvcp::DiscoveryInfo info;
    gvcp::ParseDiscovery(raw, gvcp::kDiscoveryAnswerSize, info);
    uint32_t id = gvcp::UniqueIdOf(info.mac);
    bool created = false;
    sTcDeviceRecord* record = AdmitRecord(id, created);
    if (!record)
        return nullptr;
    if (!created && answerId == record->lastAnswerId)
        return record;
    std::memcpy(record->adapterMac, adapterMac, kTcMacSize);
    if (created)
        DetectRecord(id, *record, raw, info, source, seeked, events);
    else
        RefreshRecord(id, *record, raw, info, source, seeked, events);
    record->lastAnswerId = answerId;
    record->discoveryMisses = 0;
    record->silentRounds = 0;
    record->listed = true;
    record->everListed = true;
    if (!pingTimer.IsArmed())
        pingTimer.Arm(kPingPeriod).Ignore();
    return record;
}

void cTcGigEDiscoverer::Deliver(const tEvents& events)
{
    for (const PendingEvent& event : events)
        observer->OnDeviceEvent(event.event, event.id, event.value);
}
