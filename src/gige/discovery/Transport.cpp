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
    {
        cTcLockGuard guard(*this);
        loaderOpenersStopped = false;
    }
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

void cTcGigETransport::StopLoaderOpeners()
{
    {
        cTcLockGuard guard(*this);
        loaderOpenersStopped = true;
    }
    loaderJobs.JoinAll();
}

void cTcGigETransport::Stop()
{
    StopLoaderOpeners();
    std::map<uint32_t, Entry> dropped;
    {
        cTcLockGuard guard(*this);
        dropped.swap(entries);
        loadersToOpen.clear();
    }
    for (auto& [id, entry] : dropped)
        CloseUpload(std::move(entry.upload));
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

std::vector<uint32_t> cTcGigETransport::ListLoaders()
{
    cTcLockGuard guard(*this);
    std::vector<uint32_t> ids;
    for (const auto& [id, entry] : entries)
        if (entry.present && entry.loader)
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

bool cTcGigETransport::IsLoader(uint32_t id)
{
    return EntryIs(id, [](const Entry& entry) { return entry.present && entry.loader; });
}

tTcStatus cTcGigETransport::LoaderIdentity(uint32_t id, sTcLoaderIdentity& identity)
{
    cTcLockGuard guard(*this);
    auto found = entries.find(id);
    if (found == entries.end() || !found->second.loader || !found->second.identityKnown)
        return tTcStatus::NotFound;
    identity = found->second.identity;
    return tTcStatus::Success;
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
        if (entry->loader)
            return tTcStatus::Unavailable; // being loaded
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
    std::unique_ptr<cTcGigEUpload> upload;
    {
        cTcLockGuard guard(*this);
        auto found = entries.find(id);
        if (found == entries.end() || found->second.session || found->second.sessionStarting)
            return;
        upload = std::move(found->second.upload);
        entries.erase(found);
    }
    CloseUpload(std::move(upload));
    owner->OnTransportEvent(TcTrForgotten, id, 0);
}

void cTcGigETransport::OnDeviceEvent(eTcDeviceEvent event, uint32_t id, uint32_t value)
{
    if (event == TcDevForgotten) {
        Forget(id);
        return;
    }
    if (event == TcDevLoader) {
        FollowLoader(id);
        return;
    }
    if (event == TcDevLoaderLost) {
        DropLostUpload(id);
        return;
    }
    std::optional<eTcTransportEvent> raised;
    std::unique_ptr<cTcGigEUpload> retired;
    {
        cTcLockGuard guard(*this);
        try {
            Entry& entry = entries[id];
            // An answer to discovery comes from the device's firmware.
            if (event == TcDevDetected || event == TcDevBack)
                retired = EndLoaderStay(entry);
            raised = Follow(event, id, value, entry);
        } catch (const std::bad_alloc&) {
            return;
        }
    }
    CloseUpload(std::move(retired));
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

// ---- Loader mode -------------------------------------------------------------

// One link event per stay in the loader (and one more should the identity
// be read only on a later try); the channel stays open while the device is
// in its loader, so later announcements cost nothing.
void cTcGigETransport::FollowLoader(uint32_t id)
{
    bool spawn = false;
    {
        cTcLockGuard guard(*this);
        if (!StartUpload(id))
            return;
        try {
            loadersToOpen.push_back(id);
        } catch (const std::bad_alloc&) {
            entries[id].uploadStarting = false; // the next announcement tries again
            return;
        }
        spawn = loaderOpeners < kLoaderOpeners && !loaderOpenersStopped;
        if (spawn)
            ++loaderOpeners;
    }
    if (spawn && loaderJobs.Run("GvLoader", [this] { RunLoaderOpener(); }).Failed()) {
        cTcLockGuard guard(*this);
        if (--loaderOpeners == 0) {
            // Nobody will take them: their next announcements try again.
            for (uint32_t queued : loadersToOpen)
                if (auto found = entries.find(queued); found != entries.end())
                    found->second.uploadStarting = false;
            loadersToOpen.clear();
        }
    }
}

void cTcGigETransport::RunLoaderOpener()
{
    uint32_t id = 0;
    while (NextLoaderToOpen(id))
        OpenLoader(id);
}

// False ends the job (and counts it out).
bool cTcGigETransport::NextLoaderToOpen(uint32_t& id)
{
    cTcLockGuard guard(*this);
    while (!loadersToOpen.empty() && !loaderOpenersStopped) {
        id = loadersToOpen.front();
        loadersToOpen.pop_front();
        // Forgotten, or back in its firmware, meanwhile: nothing to open.
        auto found = entries.find(id);
        if (found != entries.end() && found->second.uploadStarting)
            return true;
    }
    --loaderOpeners;
    return false;
}

void cTcGigETransport::OpenLoader(uint32_t id)
{
    std::unique_ptr<cTcGigEUpload> upload;
    sTcLoaderIdentity identity;
    bool identified = OpenUpload(id, upload, identity);
    bool report = AttachUpload(id, upload, identified, identity);
    CloseUpload(std::move(upload)); // one the entry did not take
    if (report)
        owner->OnTransportEvent(TcTrLoader, id, identified ? 1 : 0);
}

bool cTcGigETransport::StartUpload(uint32_t id)
{
    Entry* entry = nullptr;
    try {
        entry = &entries[id];
    } catch (const std::bad_alloc&) {
        return false;
    }
    // A device a session holds runs its firmware, whatever the
    // announcement says.
    if (entry->session || entry->sessionStarting)
        return false;
    entry->present = true;
    entry->loader = true;
    if (entry->upload || entry->uploadStarting)
        return false;
    entry->uploadStarting = true;
    return true;
}

// Without the lock. A channel that cannot be made or opened is dropped
// (upload empty); the device is reported all the same.
bool cTcGigETransport::OpenUpload(uint32_t id, std::unique_ptr<cTcGigEUpload>& upload,
                                  sTcLoaderIdentity& identity)
{
    cTcGigEDiscoverer::Connection connection;
    if (!discoverer || discoverer->ConnectionInfo(id, connection).Failed())
        return false;
    cTcGigEUpload::Target target;
    target.device = connection.deviceMac;
    std::copy(connection.adapterMac, connection.adapterMac + kTcMacSize, target.adapterMac);
    target.source = connection.source;
    target.unicastAnswers = connection.unicastAnswers;
    upload.reset(new (std::nothrow) cTcGigEUpload(target, this));
    if (!upload) {
        Trace("loader 0x%x: no memory for its channel", id);
        return false;
    }
    tTcStatus result = upload->Status();
    if (result.Ok())
        result = upload->Open(false);
    if (result.Failed()) {
        Trace("loader 0x%x: channel not opened (status %u)", id, result.Code());
        upload.reset();
        return false;
    }
    uint8_t block[cTcGigEUpload::kIdentitySize] = {};
    if (upload->ReadIdentity(block, sizeof block).Failed())
        return false;
    identity = cTcGigEUpload::IdentityOf(block);
    return true;
}

bool cTcGigETransport::AttachUpload(uint32_t id, std::unique_ptr<cTcGigEUpload>& upload,
                                    bool identified, const sTcLoaderIdentity& identity)
{
    cTcLockGuard guard(*this);
    auto found = entries.find(id);
    // Gone, or back in its firmware meanwhile: nothing to tell.
    if (found == entries.end() || !found->second.uploadStarting)
        return false;
    Entry& entry = found->second;
    entry.uploadStarting = false;
    entry.upload = std::move(upload);
    bool newlyIdentified = identified && !entry.identityKnown;
    if (identified) {
        entry.identity = identity;
        entry.identityKnown = true;
    }
    bool report = !entry.loaderReported || newlyIdentified;
    entry.loaderReported = true;
    return report;
}

void cTcGigETransport::OnUploadLost(uint32_t id)
{
    if (discoverer)
        discoverer->PostLoaderLost(id).Ignore(); // a stopping discoverer drops the entries anyway
}

// The loader stopped answering: it is gone until it announces itself again
// (a new stay) or answers discovery from its firmware.
void cTcGigETransport::DropLostUpload(uint32_t id)
{
    std::unique_ptr<cTcGigEUpload> lost;
    {
        cTcLockGuard guard(*this);
        auto found = entries.find(id);
        // Only the channel that was lost: a later one may stand there now.
        if (found == entries.end() || !found->second.upload || !found->second.upload->IsLost())
            return;
        lost = EndLoaderStay(found->second);
        found->second.present = false;
    }
    CloseUpload(std::move(lost));
}

std::unique_ptr<cTcGigEUpload> cTcGigETransport::EndLoaderStay(Entry& entry)
{
    entry.loader = false;
    entry.uploadStarting = false; // a channel being opened is dropped when it returns
    entry.loaderReported = false;
    entry.identityKnown = false;
    return std::move(entry.upload);
}

void cTcGigETransport::CloseUpload(std::unique_ptr<cTcGigEUpload> upload)
{
    if (upload && upload->IsOpen())
        upload->Close().Ignore(); // the channel goes either way
}

// Only master sessions listen for events, and they are exclusive ones:
// no lookup needed, nothing held.
void cTcGigETransport::OnSessionEvents(cTcGigESession& session, const sTcCameraEvent* records,
                                       uint32_t count)
{
    owner->OnCameraEvents(session.UniqueId(), records, count);
}
