#include "gige/discovery/Transport.h"

#include <new>

#include "core/Trace.h"

cTcGigETransport::cTcGigETransport(pTcTransportObserver* transportOwner)
    : cTcLocker({"transport", eTcLockLevel::Transport}), owner(transportOwner)
{
}

cTcGigETransport::~cTcGigETransport()
{
    Stop();
}

tTcStatus cTcGigETransport::Start(bool discovery)
{
    discoverer.reset(new (std::nothrow) cTcGigEDiscoverer(this, discovery));
    if (!discoverer)
        return tTcStatus::NoMemory;
    tTcStatus result = discoverer->Status();
    if (result.Ok())
        result = discoverer->Start();
    if (result.Failed())
        discoverer.reset();
    return result;
}

void cTcGigETransport::Stop()
{
    std::map<uint32_t, Entry> dropped;
    {
        cTcLockGuard guard(*this);
        dropped.swap(entries);
    }
    dropped.clear(); // sessions end outside the lock
    if (discoverer) {
        discoverer->StopAndWait();
        discoverer.reset();
    }
}

std::vector<uint32_t> cTcGigETransport::List(bool reachable)
{
    cTcLockGuard guard(*this);
    std::vector<uint32_t> ids;
    for (const auto& [id, entry] : entries)
        if (entry.present && !entry.loader && entry.reachable == reachable)
            ids.push_back(id);
    return ids;
}

size_t cTcGigETransport::EntryCount()
{
    cTcLockGuard guard(*this);
    return entries.size();
}

template <class Test>
bool cTcGigETransport::EntryIs(uint32_t id, Test&& test)
{
    cTcLockGuard guard(*this);
    auto found = entries.find(id);
    return found != entries.end() && test(found->second);
}

bool cTcGigETransport::IsPresent(uint32_t id)
{
    return EntryIs(id, [](const Entry& entry) { return entry.present; });
}

bool cTcGigETransport::IsOpenable(uint32_t id)
{
    return EntryIs(id, [](const Entry& entry) { return entry.present && !entry.loader; });
}

bool cTcGigETransport::IsListable(uint32_t id)
{
    return EntryIs(id, [](const Entry& entry) { return entry.reachable && !entry.loader; });
}

tTcStatus cTcGigETransport::NewSession(uint32_t id, std::unique_ptr<cTcGigESession>& session)
{
    cTcGigEDiscoverer::Connection connection;
    if (!discoverer || discoverer->ConnectionInfo(id, connection).Failed())
        return tTcStatus::NotFound;
    cTcGigESession::Target target;
    target.device = connection.deviceMac;
    target.address = connection.destination;
    target.sourceAddress = connection.source;
    std::copy(connection.adapterMac, connection.adapterMac + kTcMacSize, target.adapterMac);
    sTcAdapter adapter;
    if (cTcAdapterList::Lookup(connection.adapterMac, adapter).Ok()) {
        target.adapterAddress = adapter.address;
        target.adapterIndex = adapter.index;
    }
    session.reset(new (std::nothrow) cTcGigESession(target, this));
    if (!session)
        return tTcStatus::NoMemory;
    tTcStatus result = session->Status();
    if (result.Failed())
        session.reset();
    return result;
}

tTcStatus cTcGigETransport::PresentEntryLocked(uint32_t id, Entry*& entry)
{
    auto found = entries.find(id);
    if (found == entries.end())
        return tTcStatus::NotFound;
    if (!found->second.present)
        return tTcStatus::Unplugged;
    entry = &found->second;
    return tTcStatus::Success;
}

tTcStatus cTcGigETransport::CreateSession(uint32_t id, std::unique_ptr<cTcGigESession>& session)
{
    {
        cTcLockGuard guard(*this);
        Entry* entry = nullptr;
        if (tTcStatus result = PresentEntryLocked(id, entry); result.Failed())
            return result;
    }
    return NewSession(id, session);
}

tTcStatus cTcGigETransport::CreateExclusiveSession(uint32_t id, cTcGigESession*& session)
{
    {
        cTcLockGuard guard(*this);
        Entry* entry = nullptr;
        if (tTcStatus result = PresentEntryLocked(id, entry); result.Failed())
            return result;
        if (entry->session || entry->sessionStarting)
            return tTcStatus::AlreadyExists;
        entry->sessionStarting = true;
    }
    std::unique_ptr<cTcGigESession> created;
    tTcStatus result = NewSession(id, created);
    cTcGigESession* made = created.get();
    result = AttachExclusive(id, result, created);
    if (result.Failed())
        return result; // an unattached session ends here, outside the lock
    session = made;
    discoverer->SetSessionOpen(id, true); // its heartbeat watches the device now
    return tTcStatus::Success;
}

tTcStatus cTcGigETransport::AttachExclusive(uint32_t id, tTcStatus made,
                                            std::unique_ptr<cTcGigESession>& session)
{
    cTcLockGuard guard(*this);
    auto found = entries.find(id);
    if (found == entries.end())
        return tTcStatus::NotFound; // the transport stopped meanwhile
    found->second.sessionStarting = false;
    if (made.Failed())
        return made;
    found->second.session = std::move(session);
    return tTcStatus::Success;
}

tTcStatus cTcGigETransport::CloseSession(uint32_t id)
{
    std::unique_ptr<cTcGigESession> closing;
    {
        cTcLockGuard guard(*this);
        auto found = entries.find(id);
        if (found == entries.end())
            return tTcStatus::NotFound;
        if (!found->second.session)
            return tTcStatus::BadSequence;
        closing = std::move(found->second.session);
    }
    if (discoverer)
        discoverer->SetSessionOpen(id, false);
    if (closing->IsOpen())
        closing->Close().Ignore(); // the session goes either way
    return tTcStatus::Success;     // destroyed here, outside the lock
}

void cTcGigETransport::Forget(uint32_t id)
{
    {
        cTcLockGuard guard(*this);
        auto found = entries.find(id);
        if (found == entries.end() || found->second.session || found->second.sessionStarting)
            return;
        entries.erase(found);
    }
    owner->OnTransportEvent(TcTrForgotten, id, 0);
}

void cTcGigETransport::OnDeviceEvent(eTcDeviceEvent event, uint32_t id, uint32_t value)
{
    if (event == TcDevForgotten) {
        Forget(id);
        return;
    }
    std::optional<eTcTransportEvent> raised;
    {
        cTcLockGuard guard(*this);
        try {
            raised = Follow(event, id, value, entries[id]);
        } catch (const std::bad_alloc&) {
            return;
        }
    }
    if (!raised)
        return;
    if (event == TcDevPrivilegeChanged)
        value = device_events::PermittedAccessOf(value);
    owner->OnTransportEvent(*raised, id, value);
}

std::optional<eTcTransportEvent> cTcGigETransport::Follow(eTcDeviceEvent event, uint32_t id,
                                                          uint32_t value, Entry& entry)
{
    switch (event) {
    case TcDevLoader:
        // A device a session holds runs its firmware, whatever the
        // announcement says.
        if (entry.session)
            return std::nullopt;
        // The loader channel that reads its identity comes with the
        // loader support; until then the device is only announced.
        entry.present = true;
        entry.loader = true;
        break;
    case TcDevDetected:
        entry.present = true;
        entry.loader = false;
        entry.reachable = false;
        break;
    case TcDevBack:
        entry.present = true;
        entry.loader = false; // back in its firmware: listable and openable again
        // What the pings last found; pings pause while a session holds
        // the device, so a reachable camera would otherwise never be
        // listed again after it comes back.
        entry.reachable = discoverer && discoverer->IsReachable(id);
        if (entry.session)
            entry.session->OnPresence(true);
        break;
    case TcDevMissing:
        ::Trace("**** Device removed?!?");
        entry.present = false;
        if (entry.session)
            entry.session->OnPresence(false);
        break;
    case TcDevNetworkChanged:
        return FollowNetworkChange(id, entry);
    case TcDevReachability:
        entry.reachable = value != 0;
        break;
    default:
        break;
    }
    return device_events::TransportEventOf(event);
}

// Missing when the new settings leave it unreachable, back when they make it
// reachable again.
std::optional<eTcTransportEvent> cTcGigETransport::FollowNetworkChange(uint32_t id, Entry& entry)
{
    entry.present = true;
    bool wasReachable = entry.reachable;
    entry.reachable = discoverer && discoverer->IsReachable(id);
    if (!entry.reachable)
        return TcTrMissing;
    if (!wasReachable)
        return TcTrBack;
    return std::nullopt;
}

// Only the open exclusive session speaks for the device: a session of a
// caller's own, or one whose open fails, reports the loss to its caller.
// The device counts as gone until discovery hears from it again, so its
// return brings an add event even when discovery never missed it.
void cTcGigETransport::OnSessionLost(cTcGigESession& session)
{
    uint32_t id = session.UniqueId();
    {
        cTcLockGuard guard(*this);
        auto found = entries.find(id);
        if (found == entries.end() || found->second.session.get() != &session || !session.IsOpen())
            return;
        found->second.present = false;
    }
    if (discoverer)
        discoverer->MarkLost(id);
    owner->OnTransportEvent(TcTrMissing, id, 0);
}

// Only master sessions listen for events, and they are exclusive ones:
// no lookup needed, nothing held.
void cTcGigETransport::OnSessionEvents(cTcGigESession& session, const sTcCameraEvent* records,
                                       uint32_t count)
{
    owner->OnCameraEvents(session.UniqueId(), records, count);
}
