#include "gige/discovery/BusManager.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>

#include "core/Bytes.h"
#include "core/Trace.h"

namespace {

constexpr uint32_t kMakerInfoSize = 256;
constexpr uint32_t kNameSize = 16;

// The display name: the user-defined name when set, else the model name up
// to its first blank. Either may fill all 16 bytes without a terminator.
void SetDisplayName(sTcCameraInfo& info, const char* userName, const char* modelName)
{
    std::memset(info.DisplayName, 0, sizeof info.DisplayName);
    if (userName[0] != '\0') {
        std::memcpy(info.DisplayName, userName, strnlen(userName, kNameSize));
        return;
    }
    size_t length = 0;
    while (length < kNameSize && modelName[length] != '\0' && modelName[length] != ' ')
        ++length;
    std::memcpy(info.DisplayName, modelName, length);
}

// "%02d-%04u%c-%05u" into the 32-byte serial text, never past it.
void FormatSerial(char (&serial)[32], uint32_t prefix, uint32_t partNumber, uint32_t partVersion,
                  uint32_t serialNumber)
{
    std::snprintf(serial, sizeof serial, "%02d-%04u%c-%05u", static_cast<int>(prefix), partNumber,
                  static_cast<char>(partVersion), serialNumber);
}

// A loader-mode device as its identity block describes it; it has no names.
void FillLoaderInfo(uint32_t id, const sTcLoaderIdentity& identity, sTcCameraInfo& info)
{
    info.UniqueId = id;
    info.PartNumber = identity.partNumber;
    info.PartVersion = identity.partVersion;
    FormatSerial(info.SerialString, identity.serialPrefix, identity.partNumber,
                 identity.partVersion, identity.serialNumber);
    info.InterfaceType = TcInterfaceEthernet;
    std::memset(info.DisplayName, 0, sizeof info.DisplayName);
}

} // namespace

cTcGigEBusManager::cTcGigEBusManager(pTcLinkObserver* observer,
                                     pTcCameraEventObserver* cameraEventObserver)
    : linkObserver(observer), eventObserver(cameraEventObserver)
{
}

cTcGigEBusManager::~cTcGigEBusManager()
{
    Stop();
}

tTcStatus cTcGigEBusManager::Start(bool discovery)
{
    stopping = false;
    {
        cTcGuard guard(tableMutex);
        descriptionsAbandoned = false;
    }
    {
        cTcGuard guard(seekMutex);
        seeksAborted = false;
    }
    notifier.reset(new (std::nothrow) cTcPnPNotifier(linkObserver));
    if (!notifier)
        return tTcStatus::NoMemory;
    tTcStatus result = notifier->Status();
    if (result.Ok())
        result = notifier->Start();
    if (result.Ok())
        result = StartEventNotifier();
    if (result.Ok())
        result = transport.Start(discovery);
    return result;
}

tTcStatus cTcGigEBusManager::StartEventNotifier()
{
    eventNotifier.reset(new (std::nothrow) cTcEventNotifier(eventObserver));
    if (!eventNotifier)
        return tTcStatus::NoMemory;
    tTcStatus result = eventNotifier->Status();
    if (result.Ok())
        result = eventNotifier->Start();
    if (result.Ok())
        result = eventNotifier->WaitStarted(2000);
    return result;
}

void cTcGigEBusManager::OnCameraEvents(uint32_t id, const sTcCameraEvent* records, uint32_t count)
{
    if (eventNotifier)
        eventNotifier->Enqueue(id, records, count);
}

void cTcGigEBusManager::AbortWaits()
{
    {
        cTcGuard guard(seekMutex);
        seeksAborted = true;
        seekChanged.notify_all();
    }
    // A description of a slow device would hold the stop for a dozen round
    // trips: stopping its controller ends the command in flight and refuses
    // the rest.
    cTcGuard guard(tableMutex);
    descriptionsAbandoned = true;
    for (cTcGigESession* session : describers)
        session->Controller().Stop().Ignore(); // a drone's stop cannot fail
}

void cTcGigEBusManager::Stop()
{
    AbortWaits();
    std::vector<uint32_t> open;
    {
        // Under the table lock, where descriptions start: none starts after.
        cTcGuard guard(tableMutex);
        stopping = true;
        for (const auto& [id, record] : cameras)
            if (record.camera)
                open.push_back(id);
    }
    for (uint32_t id : open)
        CloseCamera(id).Ignore(); // one closed meanwhile is closed all the same
    jobs.JoinAll();
    transport.StopLoaderOpeners(); // their events go to the notifier
    // No callback after this; discovery and a listener still running queue
    // into the stopped notifiers until the transport ends them.
    if (notifier)
        notifier->StopAndWait();
    if (eventNotifier)
        eventNotifier->StopAndWait();
    transport.Stop();
    notifier.reset();
    eventNotifier.reset(); // undelivered batches go with it
    cTcGuard guard(tableMutex);
    cameras.clear();
}

cTcGigEBusManager::CameraRecord* cTcGigEBusManager::Record(uint32_t id)
{
    try {
        return &cameras[id];
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

cTcGigEBusManager::CameraRecord* cTcGigEBusManager::Find(uint32_t id)
{
    auto found = cameras.find(id);
    return found == cameras.end() ? nullptr : &found->second;
}

// ---- Lists and descriptions ------------------------------------------------

bool cTcGigEBusManager::DescribedInfo(uint32_t id, sTcCameraInfo* info)
{
    cTcGuard guard(tableMutex);
    CameraRecord* record = Find(id);
    if (!record || !record->described)
        return false;
    if (info)
        *info = record->info;
    return true;
}

tTcStatus cTcGigEBusManager::CameraCount(uint32_t which, uint32_t& count)
{
    if (which > 1)
        return tTcStatus::InternalFault;
    count = 0;
    for (uint32_t id : transport.List(which == 0))
        if (which == 1 ? IsJudgedUnreachable(id) : DescribedInfo(id, nullptr))
            ++count;
    return tTcStatus::Success;
}

tTcStatus cTcGigEBusManager::CameraList(sTcCameraInfo* infos, uint32_t capacity, uint32_t& listed,
                                        uint32_t& total, uint32_t which)
{
    if (which > 1)
        return tTcStatus::InternalFault;
    std::vector<uint32_t> ids = transport.List(which == 0);
    total = 0;
    listed = 0;
    for (uint32_t id : ids) {
        sTcCameraInfo info{};
        // Never waits for a camera: one still being described is listed
        // once its add event is due.
        bool describable = which == 0
                               ? DescribedInfo(id, &info)
                               : IsJudgedUnreachable(id) && FillFromAnnouncement(id, info).Ok();
        if (!describable)
            continue;
        ++total;
        if (listed < capacity)
            infos[listed++] = info;
    }
    return tTcStatus::Success;
}

// Not yet pinged is not unreachable: such a camera waits for its verdict
// before it is listed either way.
bool cTcGigEBusManager::IsJudgedUnreachable(uint32_t id)
{
    cTcGigEDiscoverer* discoverer = transport.Discoverer();
    return discoverer && discoverer->IsJudgedUnreachable(id);
}

tTcStatus cTcGigEBusManager::CameraInfo(uint32_t id, sTcCameraInfo& info)
{
    // A device not judged yet would be described from its announcement only.
    WaitForReachabilityVerdict(id);
    if (!transport.IsPresent(id))
        return tTcStatus::NotFound;
    if (transport.IsLoader(id))
        return LoaderInfo(id, info);
    bool reachable = transport.Discoverer() && transport.Discoverer()->IsReachable(id);
    if (reachable) {
        if (tTcStatus result = DescribeNow(id); result.Failed())
            return result;
    }
    cTcGuard guard(tableMutex);
    CameraRecord* record = Find(id);
    if (!record)
        return tTcStatus::NotFound;
    if (!reachable && !record->described) {
        if (tTcStatus result = FillFromAnnouncement(id, record->info); result.Failed())
            return result;
    }
    info = record->info;
    return tTcStatus::Success;
}

// What its identity block said, kept as it was when that could not be read.
tTcStatus cTcGigEBusManager::LoaderInfo(uint32_t id, sTcCameraInfo& info)
{
    cTcGuard guard(tableMutex);
    CameraRecord* record = Find(id);
    if (!record)
        return tTcStatus::NotFound;
    info = record->info;
    return tTcStatus::Success;
}

void cTcGigEBusManager::WaitForReachabilityVerdict(uint32_t id)
{
    if (cTcGigEDiscoverer* discoverer = transport.Discoverer())
        discoverer->WaitReachabilityKnown(id, kReachabilityWait);
}

tTcStatus cTcGigEBusManager::DescribeNow(uint32_t id)
{
    {
        cTcWaitGuard lock(tableMutex);
        // Another thread may be at it already: its answer serves us too.
        CameraRecord* record = Find(id);
        while (record && record->describing) {
            described.wait(lock);
            record = Find(id);
        }
        if (!record)
            return tTcStatus::NotFound;
        if (record->described)
            return tTcStatus::Success;
        record->describing = true;
    }
    sTcCameraInfo info{};
    tTcStatus result = FillFromDevice(id, info);
    return CommitDescription(id, result, info);
}

void cTcGigEBusManager::DescribeInBackground(uint32_t id, CameraRecord& record)
{
    if (record.described || record.describing || stopping)
        return;
    record.describing = true;
    tTcStatus started = jobs.Run("GvDescriber", [this, id] {
        sTcCameraInfo info{};
        tTcStatus result = FillFromDevice(id, info);
        CommitDescription(id, result, info).Ignore(); // a failure leaves it undescribed
    });
    if (started.Failed())
        record.describing = false; // the next event or call tries again
}

tTcStatus cTcGigEBusManager::CommitDescription(uint32_t id, tTcStatus result,
                                               const sTcCameraInfo& info)
{
    {
        cTcGuard guard(tableMutex);
        if (descriptionsAbandoned)
            result = tTcStatus::Cancelled; // the library stops: the answers are dropped
        if (CameraRecord* record = Find(id)) {
            record->describing = false;
            if (result.Ok()) {
                record->info = info;
                record->described = true;
            }
        }
    }
    described.notify_all();
    // An application's call may describe the camera while its reachability
    // verdict arrives and starts no job: the add event is due either way.
    if (result.Ok())
        NotifyAdd(id);
    return result;
}

// Keeps a describing session where AbortWaits can stop it, for as long as
// the session lives; one made after the abandonment is stopped at once.
class cTcGigEBusManager::DescriberWatch {
public:
    DescriberWatch(cTcGigEBusManager& owner, cTcGigESession* watched)
        : manager(owner), session(watched)
    {
        if (!session)
            return;
        cTcGuard guard(manager.tableMutex);
        if (manager.descriptionsAbandoned) {
            session->Controller().Stop().Ignore();
            return;
        }
        try {
            manager.describers.push_back(session);
        } catch (const std::bad_alloc&) {
            session = nullptr; // described all the same, only not abandoned early
        }
    }
    ~DescriberWatch()
    {
        if (!session)
            return;
        cTcGuard guard(manager.tableMutex);
        auto& all = manager.describers;
        all.erase(std::remove(all.begin(), all.end(), session), all.end());
    }
    DescriberWatch(const DescriberWatch&) = delete;
    DescriberWatch& operator=(const DescriberWatch&) = delete;

private:
    cTcGigEBusManager& manager;
    cTcGigESession* session;
};

tTcStatus cTcGigEBusManager::FillFromDevice(uint32_t id, sTcCameraInfo& info)
{
    std::unique_ptr<cTcGigESession> session;
    tTcStatus result = transport.CreateSession(id, session);
    DescriberWatch watch(*this, session.get()); // gone before the session
    if (result.Ok())
        result = session->Open(cTcGigESession::Monitor);
    uint8_t block[kMakerInfoSize] = {};
    uint32_t privilege = 0;
    char userName[kNameSize + 1] = {};
    char modelName[kNameSize + 1] = {};
    if (result.Ok())
        result = session->ReadMemory(gvcp::reg::kMakerInfo, block, sizeof block);
    if (result.Ok())
        result = session->ReadRegister(gvcp::reg::kControlPrivilege, privilege);
    if (result.Ok())
        result = session->ReadMemory(gvcp::reg::kUserName, reinterpret_cast<uint8_t*>(userName),
                                     kNameSize);
    if (result.Ok() && userName[0] == '\0')
        result = session->ReadMemory(gvcp::reg::kModelName, reinterpret_cast<uint8_t*>(modelName),
                                     kNameSize);
    if (result.Failed())
        return result;
    auto word = [&block](int index) { return TcGet32(block + 4 * index); };
    bool newLayout = word(1) == 1;
    info.UniqueId = id;
    info.PartNumber = newLayout ? word(4) : word(11);
    info.PartVersion = newLayout ? word(5) : word(12);
    info.PermittedAccess = device_events::PermittedAccessOf(privilege);
    info.InterfaceType = TcInterfaceEthernet;
    info.InterfaceId = session->AdapterIndex();
    FormatSerial(info.SerialString, word(3), info.PartNumber, info.PartVersion, word(7));
    SetDisplayName(info, userName, modelName);
    session->Close().Ignore(); // the answers are in; the session only goes
    return tTcStatus::Success;
}

tTcStatus cTcGigEBusManager::FillFromAnnouncement(uint32_t id, sTcCameraInfo& info)
{
    gvcp::DiscoveryInfo announcement;
    if (!transport.Discoverer())
        return tTcStatus::NotFound;
    if (tTcStatus result = transport.Discoverer()->CopyAnnouncement(id, announcement);
        result.Failed())
        return result;
    info.UniqueId = id;
    info.PermittedAccess = device_events::kAccessMonitorOnly;
    info.InterfaceType = TcInterfaceEthernet;
    info.InterfaceId = 0; // reached by broadcast only: no adapter of its own
    std::memcpy(info.SerialString, announcement.serial, sizeof announcement.serial);
    int prefix = 0;
    unsigned long long partNumber = 0; // 64 bits: a longer number must not wrap into range
    char partVersion = 0;
    unsigned serial = 0;
    if (std::sscanf(announcement.serial, "%02d-%04llu%c-%05u", &prefix, &partNumber, &partVersion,
                    &serial) >= 3 &&
        partNumber <= UINT32_MAX) {
        info.PartNumber = static_cast<uint32_t>(partNumber);
        info.PartVersion = static_cast<uint8_t>(partVersion);
    }
    SetDisplayName(info, announcement.userName, announcement.model);
    return tTcStatus::Success;
}

// ---- Opening and closing -----------------------------------------------

tTcStatus cTcGigEBusManager::OpenCamera(uint32_t id, pTcCamera*& camera)
{
    // A device discovery has seen but not pinged yet would get a broadcast
    // session without control: wait for the first verdict.
    WaitForReachabilityVerdict(id);
    CameraRecord* record = nullptr;
    {
        cTcGuard guard(tableMutex);
        if (!transport.IsOpenable(id))
            return tTcStatus::NotFound;
        record = Record(id);
        if (!record)
            return tTcStatus::NoMemory;
        if (record->camera || record->busy)
            return tTcStatus::AlreadyExists;
        record->busy = true; // records are only erased by Stop, after closes
    }
    cTcGigESession* session = nullptr;
    tTcStatus result = transport.CreateExclusiveSession(id, session);
    std::unique_ptr<cTcGigECamera> created;
    if (result.Ok()) {
        created.reset(new (std::nothrow) cTcGigECamera(*session, id));
        result = created ? created->Status() : tTcStatus::NoMemory;
        if (result.Failed()) {
            created.reset();
            transport.CloseSession(id).Ignore(); // the failure to report is the one above
        }
    }
    cTcGuard guard(tableMutex);
    record->busy = false;
    if (result.Ok()) {
        camera = created.get();
        record->camera = std::move(created);
    }
    return result;
}

tTcStatus cTcGigEBusManager::OpenCameraByAddress(uint32_t address, pTcCamera*& camera)
{
    uint32_t id = 0;
    tTcStatus found = FindByAddress(address, id);
    if (found == tTcStatus::Timeout)
        return tTcStatus::NotFound;
    if (found.Failed())
        return found;
    return OpenCamera(id, camera);
}

tTcStatus cTcGigEBusManager::CloseCamera(uint32_t id)
{
    CameraRecord* record = nullptr;
    std::unique_ptr<cTcGigECamera> closing;
    {
        cTcGuard guard(tableMutex);
        record = Find(id);
        if (!record || !record->camera || record->busy)
            return tTcStatus::NotFound;
        closing = std::move(record->camera);
        record->busy = true;
    }
    closing
        ->Locked([&](pTcCamera&) {
            return closing->IsOpen() ? closing->QueueClear() : tTcStatus::Success;
        })
        .Ignore();                       // a camera that goes takes its frames with it
    closing.reset();                     // before its session goes
    transport.CloseSession(id).Ignore(); // gone already when the device was forgotten
    cTcGuard guard(tableMutex);
    record->busy = false;
    return tTcStatus::Success;
}

tTcStatus cTcGigEBusManager::CreateTemporarySession(uint32_t id,
                                                    std::unique_ptr<cTcGigESession>& session)
{
    if (!transport.IsOpenable(id))
        return tTcStatus::NotFound;
    return transport.CreateSession(id, session);
}

// ---- Finding by address --------------------------------------------------

bool cTcGigEBusManager::KnownAddress(uint32_t address, uint32_t& id)
{
    cTcGigEDiscoverer* discoverer = transport.Discoverer();
    if (!discoverer)
        return false;
    // A loader belongs to its address too: it is described as a loader and
    // never opened, by address as by id, and is never sought (its answer to
    // a seek would pass for its firmware's).
    for (const std::vector<uint32_t>& candidates :
         {transport.List(true), transport.List(false), transport.ListLoaders()}) {
        for (uint32_t candidate : candidates) {
            uint32_t source = 0;
            if (discoverer->SourceAddressOf(candidate, source).Ok() && source == address &&
                transport.IsPresent(candidate)) {
                id = candidate;
                return true;
            }
        }
    }
    return false;
}

tTcStatus cTcGigEBusManager::FindByAddress(uint32_t address, uint32_t& id)
{
    uint32_t host = ntohl(address);
    if (KnownAddress(host, id))
        return tTcStatus::Success;
    cTcGigEDiscoverer* discoverer = transport.Discoverer();
    if (!discoverer)
        return tTcStatus::NotFound;
    SeekWaiter waiter;
    waiter.address = host;
    {
        cTcGuard guard(seekMutex);
        if (seeksAborted)
            return tTcStatus::Timeout;
        seekers.push_back(&waiter);
    }
    tTcStatus result = discoverer->Seek(address, true);
    {
        cTcWaitGuard lock(seekMutex);
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kSeekLimit);
        while (result.Ok() && !waiter.found && !seeksAborted) {
            if (seekChanged.wait_until(lock, until) == std::cv_status::timeout)
                break;
        }
        if (result.Ok() && !waiter.found)
            result = tTcStatus::Timeout; // nobody answered, or the library stops
        seekers.remove(&waiter);
    }
    discoverer->Seek(address, false).Ignore(); // stopping a seek cannot fail
    if (result.Ok())
        id = waiter.id;
    return result;
}

void cTcGigEBusManager::SeekAnswered(uint32_t address, uint32_t id)
{
    cTcGuard guard(seekMutex);
    bool any = false;
    for (SeekWaiter* waiter : seekers) {
        if (waiter->address == address && !waiter->found) {
            waiter->id = id;
            waiter->found = true;
            any = true;
        }
    }
    if (any)
        seekChanged.notify_all();
}

// ---- Transport events ------------------------------------------------------

void cTcGigEBusManager::NotifyAdd(uint32_t id)
{
    cTcGuard guard(tableMutex);
    CameraRecord* record = Find(id);
    if (!record || record->announced || !record->described || !transport.IsListable(id))
        return;
    if (notifier && notifier->Notify(TcLinkAdd, id).Ok())
        record->announced = true;
}

void cTcGigEBusManager::NotifyRemove(uint32_t id)
{
    cTcGuard guard(tableMutex);
    CameraRecord* record = Find(id);
    if (!record || !record->announced)
        return;
    record->announced = false;
    PostLinkEvent(TcLinkRemove, id);
}

void cTcGigEBusManager::Notify(eTcLinkEvent event, uint32_t id)
{
    if (event == TcLinkAdd)
        NotifyAdd(id);
    else if (event == TcLinkRemove)
        NotifyRemove(id);
    else
        PostLinkEvent(event, id);
}

void cTcGigEBusManager::PostLinkEvent(eTcLinkEvent event, uint32_t id)
{
    if (!notifier)
        return;
    if (tTcStatus refused = notifier->Notify(event, id); refused.Failed())
        Trace("link event %u of 0x%x dropped (status %u)", static_cast<unsigned>(event), id,
              refused.Code());
}

void cTcGigEBusManager::RenameFromAnnouncement(uint32_t id)
{
    gvcp::DiscoveryInfo announcement;
    cTcGuard guard(tableMutex);
    CameraRecord* record = Find(id);
    if (record && transport.Discoverer() &&
        transport.Discoverer()->CopyAnnouncement(id, announcement).Ok())
        SetDisplayName(record->info, announcement.userName, announcement.model);
}

void cTcGigEBusManager::UpdateRecord(eTcTransportEvent event, uint32_t id, uint32_t value)
{
    switch (event) {
    case TcTrDetected: {
        // Described from its announcement until it can be asked itself.
        cTcGuard guard(tableMutex);
        // One that cannot be read stays undescribed until it is asked itself.
        if (CameraRecord* record = Record(id); record && !record->described)
            FillFromAnnouncement(id, record->info).Ignore();
        break;
    }
    case TcTrPrivilegeChanged: {
        cTcGuard guard(tableMutex);
        if (CameraRecord* record = Record(id))
            record->info.PermittedAccess = value;
        break;
    }
    case TcTrLoader: {
        // Value 1: its loader channel read the identity. Back in its
        // firmware the device is described anew, by itself.
        sTcLoaderIdentity identity;
        cTcGuard guard(tableMutex);
        CameraRecord* record = Record(id);
        if (!record)
            break;
        record->described = false;
        if (value == 1 && transport.LoaderIdentity(id, identity).Ok())
            FillLoaderInfo(id, identity, record->info);
        break;
    }
    case TcTrNameChanged:
        RenameFromAnnouncement(id);
        break;
    case TcTrReachability:
        if (value == 1) {
            // Described from the device itself now that it can be asked;
            // the add event follows the description.
            cTcGuard guard(tableMutex);
            if (CameraRecord* record = Record(id))
                DescribeInBackground(id, *record);
        }
        break;
    case TcTrForgotten: {
        // Records of devices nobody will miss go too, so that made-up ids
        // never fill the table.
        cTcGuard guard(tableMutex);
        CameraRecord* record = Find(id);
        if (record && !record->camera && !record->busy && !record->describing)
            cameras.erase(id);
        break;
    }
    case TcTrBack:
    case TcTrMissing:
    case TcTrSeekAnswered:
        break;
    }
}

void cTcGigEBusManager::OnTransportEvent(eTcTransportEvent event, uint32_t id, uint32_t value)
{
    UpdateRecord(event, id, value);
    if (std::optional<eTcLinkEvent> link = device_events::LinkEventOf(event, value))
        Notify(*link, id);
    if (event == TcTrDetected || event == TcTrBack || event == TcTrSeekAnswered)
        SeekAnswered(value, id);
}
