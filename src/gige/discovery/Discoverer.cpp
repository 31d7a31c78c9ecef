#include "gige/discovery/Discoverer.h"

#include <arpa/inet.h>
#include <cstring>

#include "core/Bytes.h"
#include "core/Trace.h"
#include "gige/control/Controller.h"

namespace {

constexpr uint32_t kDiscoveryPeriod = 1000;
constexpr uint32_t kPingPeriod = 250;
constexpr uint32_t kSeekPeriod = 250;
constexpr uint8_t kMissedRounds = 3;
constexpr uint8_t kMissedPings = 4;

// The registers a seek reads: hardware address, IP address, mask, user name.
constexpr uint32_t kSeekRegisters[8] = {gvcp::reg::kMacHigh,   gvcp::reg::kMacLow,
                                        gvcp::reg::kCurrentIp, gvcp::reg::kCurrentSubnet,
                                        0x00E8, 0x00EC, 0x00F0, 0x00F4};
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

// Offsets in the discovery answer of what tells a network change and a rename.
bool NetworkDiffers(const gvcp::DiscoveryInfo& a, const gvcp::DiscoveryInfo& b)
{
    return a.address != b.address || a.subnet != b.subnet || a.ipCurrent != b.ipCurrent ||
           a.gateway != b.gateway;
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
    Stop();
    Wait(0);
}

uint16_t cTcGigEDiscoverer::NextRequestId()
{
    requestId = gvcp::NextRequestId(requestId);
    return requestId;
}

// ---- Requests from other threads ----------------------------------------

tTcStatus cTcGigEDiscoverer::Seek(uint32_t address, bool on)
{
    {
        cTcLockGuard guard(seekLock);
        seekTarget = on ? TcGvcpEndpoint(ntohl(address)) : sockaddr_in{};
    }
    return Post(MessageSeek, on ? 1 : 0);
}

tTcStatus cTcGigEDiscoverer::ListenForLoaders(bool on)
{
    return Post(MessageLoaderPort, on ? 1 : 0);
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
        return TcErrNotFound;
    address = ntohl(record->source.sin_addr.s_addr);
    return 0;
}

tTcStatus cTcGigEDiscoverer::ConnectionInfo(uint32_t id, Connection& connection)
{
    cTcLockGuard guard(devices);
    const sTcDeviceRecord* record = devices.Find(id);
    if (!record)
        return TcErrNotFound;
    connection.destination = record->reachable ? ntohl(record->source.sin_addr.s_addr) : 0xFFFFFFFF;
    connection.source = ntohl(record->source.sin_addr.s_addr);
    connection.deviceMac = record->deviceMac;
    // Also for a device reached by broadcast: on Linux a broadcast leaves
    // through the adapter its socket is tied to, so it must be the one the
    // device was seen on.
    std::memcpy(connection.adapterMac, record->adapterMac, kTcMacSize);
    connection.unicastAnswers = record->unicastAnswers;
    return 0;
}

tTcStatus cTcGigEDiscoverer::CopyAnnouncement(uint32_t id, gvcp::DiscoveryInfo& announcement)
{
    cTcLockGuard guard(devices);
    const sTcDeviceRecord* record = devices.Find(id);
    if (!record)
        return TcErrNotFound;
    announcement = record->announce;
    return 0;
}

bool cTcGigEDiscoverer::IsLoader(uint32_t id)
{
    cTcLockGuard guard(devices);
    const sTcDeviceRecord* record = devices.Find(id);
    return record && record->loader;
}

bool cTcGigEDiscoverer::IsReachable(uint32_t id)
{
    cTcLockGuard guard(devices);
    const sTcDeviceRecord* record = devices.Find(id);
    return record && record->reachable;
}

void cTcGigEDiscoverer::SetSessionOpen(uint32_t id, bool open)
{
    cTcLockGuard guard(devices);
    if (sTcDeviceRecord* record = devices.Find(id))
        record->paused = open;
}

void cTcGigEDiscoverer::MarkMissing(uint32_t id)
{
    cTcLockGuard guard(devices);
    if (sTcDeviceRecord* record = devices.Find(id))
        record->listed = false;
}

bool cTcGigEDiscoverer::WaitReachabilityKnown(uint32_t, uint32_t)
{
    return true;
}

// ---- Thread ----------------------------------------------------------------

tTcStatus cTcGigEDiscoverer::OnStart()
{
    SetUpAdapterPorts(false);
    SetPriority(TcPriorityLowest);
    if (discoveryEnabled)
        Attach(discoveryTimer);
    for (pTcSignaler* signaler : std::initializer_list<pTcSignaler*>{&pingTimer, &seekTimer, &anyPort})
        if (tTcStatus result = Attach(*signaler); result != 0)
            return result;
    if (tTcStatus result = pTcWorker::OnStart(); result != 0)
        return result;
    if (discoveryEnabled) {
        DiscoverNow();
        discoveryTimer.Arm(kDiscoveryPeriod);
    }
    ListenForLoaders(true);
    return 0;
}

tTcStatus cTcGigEDiscoverer::OnStop(tTcStatus code)
{
    for (auto& [mac, entry] : adapterPorts)
        if (entry.port)
            Detach(*entry.port);
    adapterPorts.clear();
    OpenLoaderPort(false);
    discoveryTimer.Disarm();
    pingTimer.Disarm();
    seekTimer.Disarm();
    for (pTcSignaler* signaler :
         std::initializer_list<pTcSignaler*>{&discoveryTimer, &pingTimer, &seekTimer, &anyPort})
        Detach(*signaler);
    return pTcWorker::OnStop(code);
}

tTcStatus cTcGigEDiscoverer::HandleMessage(cTcMessage& message)
{
    switch (message.what) {
    case MessageDiscover:
        DiscoveryRound();
        break;
    case MessageLoaderPort:
        OpenLoaderPort(message.param != 0);
        break;
    case MessageSeek:
        if (message.param != 0) {
            seekTimer.Arm(kSeekPeriod);
            SendSeek();
        } else {
            seekTimer.Disarm();
        }
        break;
    default:
        break;
    }
    return 0;
}

tTcStatus cTcGigEDiscoverer::OnSignal(int32_t id)
{
    switch (id) {
    case DiscoveryTimerId: DiscoveryRound(); break;
    case PingTimerId: PingRound(); break;
    case SeekTimerId: SendSeek(); break;
    default: break;
    }
    return 0;
}

// ---- Adapter ports -------------------------------------------------------

tTcStatus cTcGigEDiscoverer::OpenAdapterPort(const sTcAdapter& adapter, AdapterPort& entry,
                                             const char* verb)
{
    const uint8_t* m = adapter.mac;
    ::Trace("%s on %x-%x-%x-%x-%x-%x", verb, m[0], m[1], m[2], m[3], m[4], m[5]);
    auto port = std::make_unique<cTcPort>(PortId, adapter.mac, 0);
    if (port->Status() != 0)
        return 0; // skipped; the next rescan tries again
    if (tTcStatus result = Attach(*port); result != 0)
        return result;
    entry.port = std::move(port);
    entry.addressSum = AddressSum(adapter);
    return 0;
}

void cTcGigEDiscoverer::SetUpAdapterPorts(bool rescan)
{
    cTcAdapterList adapters;
    if (adapters.Read() != 0)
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
                Detach(*entry.port);
                entry.port.reset();
            } else if (AddressSum(*adapter) != entry.addressSum) {
                Detach(*entry.port);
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
        if (OpenAdapterPort(adapter, adapterPorts[key], "setting-up") != 0)
            return;
    }
}

void cTcGigEDiscoverer::SendThroughAdapters(const sockaddr_in& destination, const uint8_t* bytes,
                                            uint32_t size)
{
    for (auto& [mac, entry] : adapterPorts) {
        uint32_t sent = 0;
        if (entry.port)
            entry.port->SendTo(destination, bytes, size, sent); // failures: the next round retries
    }
}

// ---- Rounds ----------------------------------------------------------------

void cTcGigEDiscoverer::DiscoveryRound()
{
    uint32_t size = gvcp::BuildDiscovery(buffer, sizeof buffer, NextRequestId());
    tEvents events;
    bool pingNeeded = false;
    {
        cTcLockGuard guard(devices);
        for (auto& [id, record] : devices.Records()) {
            if (record.seeked) {
                pingNeeded = true;
            } else if (record.listed) {
                if (record.discoveryMisses >= kMissedRounds) {
                    ::Trace("Device %u missing", id);
                    record.listed = false;
                    events.push_back({TcDevMissing, id, 0});
                } else {
                    ++record.discoveryMisses;
                    pingNeeded = true;
                }
            }
        }
    }
    if (!pingNeeded)
        pingTimer.Disarm();
    if (discoveryRound % 3 == 0)
        SetUpAdapterPorts(true);
    SendThroughAdapters(TcGvcpEndpoint(INADDR_BROADCAST), buffer, size);
    ++discoveryRound;
    Deliver(events);
}

void cTcGigEDiscoverer::PingRound()
{
    uint8_t ping[gvcp::kHeaderSize + 8];
    uint32_t size = gvcp::BuildReadRegisters(ping, sizeof ping, gvcp::kFlagAckRequired, requestId,
                                             kPingRegisters, 2);
    bool everyone = pingRound % 4 == 0;
    tEvents events;
    std::vector<sockaddr_in> targets;
    {
        cTcLockGuard guard(devices);
        for (auto& [id, record] : devices.Records()) {
            if (!record.listed || record.paused)
                continue;
            if (!everyone) {
                if (record.pingMisses > 0) {
                    targets.push_back(record.source);
                    ++record.pingMisses;
                }
            } else if (record.pingMisses < kMissedPings) {
                targets.push_back(record.source);
                ++record.pingMisses;
            } else if (record.reachable) {
                record.reachable = false;
                ::Trace("%u is not reachable", id);
                events.push_back({TcDevReachability, id, 0});
                if (record.seeked) {
                    record.seeked = false;
                    record.listed = false;
                    events.push_back({TcDevMissing, id, 0});
                }
            }
        }
    }
    for (const sockaddr_in& target : targets) {
        uint32_t sent = 0;
        anyPort.SendTo(target, ping, size, sent);
    }
    ++pingRound;
    Deliver(events);
}

void cTcGigEDiscoverer::SendSeek()
{
    sockaddr_in target;
    {
        cTcLockGuard guard(seekLock);
        target = seekTarget;
    }
    if (target.sin_addr.s_addr == 0)
        return;
    uint32_t size = gvcp::BuildReadRegisters(buffer, sizeof buffer, gvcp::kFlagAckRequired,
                                             NextRequestId(), kSeekRegisters, 8);
    SendThroughAdapters(target, buffer, size);
}

// ---- Answers ---------------------------------------------------------------

void cTcGigEDiscoverer::OpenLoaderPort(bool on)
{
    if (!on) {
        if (loaderPort)
            Detach(*loaderPort);
        loaderPort.reset();
        return;
    }
    if (loaderPort)
        return;
    // Another program may hold the port: then loaders go unseen, quietly.
    auto port = std::make_unique<cTcPort>(LoaderPortId, gvcp::kPort);
    if (port->Status() == 0 && Attach(*port) == 0)
        loaderPort = std::move(port);
}

void cTcGigEDiscoverer::OnLoaderAnnouncement(uint32_t size)
{
    gvcp::LoaderAnnouncement announcement;
    if (!gvcp::ParseLoaderAnnouncement(buffer, size, announcement))
        return;
    uint32_t id = gvcp::UniqueIdOf(announcement.mac);
    {
        cTcLockGuard guard(devices);
        bool known = devices.Find(id) != nullptr;
        sTcDeviceRecord* record = devices.Get(id);
        if (!record)
            return;
        if (!known) {
            record->discoveryMisses = 0;
            record->pingMisses = 0;
        } else {
            record->reachable = false;
        }
        record->deviceMac = announcement.mac;
        record->unicastAnswers = announcement.answersByUnicast;
        record->loader = true;
    }
    observer->OnDeviceEvent(TcDevLoader, id, 0);
}

tTcStatus cTcGigEDiscoverer::OnPort(int32_t id)
{
    auto* port = static_cast<cTcPort*>(CurrentSignaler());
    if (!port)
        return 0;
    sockaddr_in source{};
    uint32_t received = 0;
    if (port->ReceiveFrom(&source, buffer, sizeof buffer, received) != 0)
        return 0;
    if (id == LoaderPortId) {
        OnLoaderAnnouncement(received);
        return 0;
    }
    gvcp::AckHeader header;
    if (!gvcp::ParseAckHeader(buffer, received, header) || header.status != 0)
        return 0;
    const uint8_t* payload = buffer + gvcp::kHeaderSize;
    if (header.answer == gvcp::kDiscoveryAck)
        OnDiscoveryAnswer(header, payload, source, port->AdapterMac());
    else if (header.answer == gvcp::kReadRegAck && header.length == 8)
        OnPingAnswer(payload, source);
    else if (header.answer == gvcp::kReadRegAck && header.length > 12)
        OnSeekAnswer(header, payload, source, port->AdapterMac());
    return 0;
}

void cTcGigEDiscoverer::OnDiscoveryAnswer(const gvcp::AckHeader& header, const uint8_t* payload,
                                          const sockaddr_in& source, const uint8_t* adapterMac)
{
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

void cTcGigEDiscoverer::OnPingAnswer(const uint8_t* payload, const sockaddr_in& source)
{
    uint32_t values[2];
    gvcp::ParseReadRegisters(payload, 8, values, 2);
    uint32_t id = values[0] & 0xFFFFFF;
    tEvents events;
    {
        cTcLockGuard guard(devices);
        sTcDeviceRecord* record = devices.Find(id);
        // Only the address the record was pinged at may answer for it.
        if (!record || !SameEndpoint(record->source, source))
            return;
        if (!record->reachable) {
            record->reachable = true;
            ::Trace("%u is reachable", id);
            events.push_back({TcDevReachability, id, 1});
        }
        record->pingMisses = 0;
        if (values[1] != record->privilege) {
            record->privilege = values[1];
            events.push_back({TcDevPrivilegeChanged, id, values[1]});
        }
    }
    Deliver(events);
}

void cTcGigEDiscoverer::OnSeekAnswer(const gvcp::AckHeader& header, const uint8_t* payload,
                                     const sockaddr_in& source, const uint8_t* adapterMac)
{
    {
        cTcLockGuard guard(seekLock);
        if (seekTarget.sin_addr.s_addr == 0 || !SameEndpoint(seekTarget, source))
            return;
    }
    uint32_t values[8];
    if (gvcp::ParseReadRegisters(payload, header.length, values, 8) != 8 || header.length != 32)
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
    tEvents events;
    {
        cTcLockGuard guard(devices);
        TakeAnnouncement(raw, header.ackId, source, adapterMac, true, events);
        // The seek was answered by unicast: the device is reachable.
        sTcDeviceRecord* record = devices.Find(values[1] & 0xFFFFFF);
        if (record && !record->reachable) {
            record->reachable = true;
            record->pingMisses = 0;
            events.push_back({TcDevReachability, values[1] & 0xFFFFFF, 1});
        }
    }
    seekTimer.Disarm();
    Deliver(events);
}

void cTcGigEDiscoverer::StoreAnnouncement(sTcDeviceRecord& record, const uint8_t* raw,
                                          const gvcp::DiscoveryInfo& info, uint16_t sum,
                                          const sockaddr_in& source)
{
    record.source = source;
    record.deviceMac = info.mac;
    record.announceSum = sum;
    std::memcpy(record.announceRaw, raw, gvcp::kDiscoveryAnswerSize);
    record.announce = info;
}

void cTcGigEDiscoverer::TakeAnnouncement(const uint8_t* raw, uint16_t answerId,
                                         const sockaddr_in& source, const uint8_t* adapterMac,
                                         bool seeked, tEvents& events)
{
    gvcp::DiscoveryInfo info;
    gvcp::ParseDiscovery(raw, gvcp::kDiscoveryAnswerSize, info);
    uint32_t id = gvcp::UniqueIdOf(info.mac);
    uint16_t sum = TcInternetChecksum(raw, gvcp::kDiscoveryAnswerSize);
    sTcDeviceRecord* record = devices.Find(id);
    uint32_t sourceAddress = ntohl(source.sin_addr.s_addr);
    if (!record) {
        record = devices.Get(id);
        if (!record)
            return;
        std::memcpy(record->adapterMac, adapterMac, kTcMacSize);
        record->seeked = seeked;
        record->listed = true;
        record->lastAnswerId = answerId;
        StoreAnnouncement(*record, raw, info, sum, source);
        ::Trace("Device %u detected", id);
        events.push_back({TcDevDetected, id, sourceAddress});
    } else if (answerId != record->lastAnswerId) {
        std::memcpy(record->adapterMac, adapterMac, kTcMacSize);
        if (record->listed) {
            if (sum != record->announceSum) {
                ::Trace("Device %u something have changed!", id);
                eTcDeviceEvent change = NetworkDiffers(info, record->announce) ? TcDevNetworkChanged
                                        : std::strcmp(info.userName, record->announce.userName) != 0
                                            ? TcDevNameChanged
                                            : TcDevChangedOther;
                StoreAnnouncement(*record, raw, info, sum, source);
                events.push_back({change, id, 0});
            }
        } else {
            StoreAnnouncement(*record, raw, info, sum, source);
            ::Trace("Device %u is back", id);
            events.push_back({TcDevBack, id, sourceAddress});
        }
        record->lastAnswerId = answerId;
        record->discoveryMisses = 0;
        record->listed = true;
        record->seeked = seeked;
    }
    if (!pingTimer.IsArmed())
        pingTimer.Arm(kPingPeriod);
}

void cTcGigEDiscoverer::Deliver(const tEvents& events)
{
    for (const PendingEvent& event : events)
        observer->OnDeviceEvent(event.event, event.id, event.value);
}
