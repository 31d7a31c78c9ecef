#include "gige/discovery/BusManager.h"

#include <arpa/inet.h>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/Bytes.h"

namespace {

constexpr uint32_t kMakerInfoSize = 256;
constexpr uint32_t kNameSize = 16;
constexpr uint32_t kOpenAccessMonitorAndMaster = 6;
constexpr uint32_t kOpenAccessMonitorOnly = 2;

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

} // namespace

void TcFormatSerial(char (&serial)[32], uint32_t prefix, uint32_t partNumber, uint32_t partVersion,
                    uint32_t serialNumber)
{
    std::snprintf(serial, sizeof serial, "%02d-%04lu%c-%05u", static_cast<int>(prefix),
                  static_cast<unsigned long>(partNumber), static_cast<char>(partVersion),
                  serialNumber);
}

cTcGigEBusManager::cTcGigEBusManager(pTcLinkObserver* observer) : linkObserver(observer) {}

cTcGigEBusManager::~cTcGigEBusManager()
{
    Stop();
}

tTcStatus cTcGigEBusManager::Start(bool discovery)
{
    notifier.reset(new (std::nothrow) cTcPnPNotifier(linkObserver));
    if (!notifier)
        return TcIntNoMemory;
    tTcStatus result = notifier->Status();
    if (result == 0)
        result = notifier->Start();
    if (result == 0)
        result = transport.Start(discovery);
    return result;
}

void cTcGigEBusManager::Stop()
{
    std::vector<uint32_t> open;
    {
        cTcLockGuard guard(tableLock);
        for (const auto& [id, record] : cameras)
            if (record.camera)
                open.push_back(id);
    }
    for (uint32_t id : open)
        CloseCamera(id);
    if (notifier) {
        notifier->Stop();
        notifier->Wait(0);
        notifier.reset();
    }
    transport.Stop();
    cTcLockGuard guard(tableLock);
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

// ---- Lists and descriptions ------------------------------------------------

tTcStatus cTcGigEBusManager::CameraCount(uint32_t which, uint32_t& count)
{
    if (which > 1)
        return TcErrInternalFault;
    count = static_cast<uint32_t>(transport.List(which == 0).size());
    return 0;
}

tTcStatus cTcGigEBusManager::CameraList(sTcCameraInfo* infos, uint32_t capacity, uint32_t& listed,
                                        uint32_t& total, uint32_t which)
{
    if (which > 1)
        return TcErrInternalFault;
    std::vector<uint32_t> ids = transport.List(which == 0);
    total = static_cast<uint32_t>(ids.size());
    listed = 0;
    for (size_t i = 0; i < ids.size() && listed < capacity; ++i) {
        if (CameraInfo(ids[i], infos[listed]) == 0)
            ++listed;
        else
            --total; // its description cannot be had
    }
    return 0;
}

tTcStatus cTcGigEBusManager::CameraInfo(uint32_t id, sTcCameraInfo& info)
{
    cTcLockGuard guard(tableLock);
    auto found = cameras.find(id);
    if (found == cameras.end() || !transport.IsPresent(id))
        return TcErrNotFound;
    if (found->second.info.UniqueId == 0) {
        if (tTcStatus result = FillInfo(id, found->second.info); result != 0)
            return result;
    }
    info = found->second.info;
    return 0;
}

tTcStatus cTcGigEBusManager::FillInfo(uint32_t id, sTcCameraInfo& info)
{
    sTcCameraInfo filled{};
    tTcStatus result = transport.Discoverer() && transport.Discoverer()->IsReachable(id)
                           ? FillFromDevice(id, filled)
                           : FillFromAnnouncement(id, filled);
    if (result == 0)
        info = filled;
    return result;
}

tTcStatus cTcGigEBusManager::FillFromDevice(uint32_t id, sTcCameraInfo& info)
{
    std::unique_ptr<cTcGigESession> session;
    tTcStatus result = transport.CreateSession(id, session);
    if (result == 0)
        result = session->Open(cTcGigESession::Monitor);
    uint8_t block[kMakerInfoSize] = {};
    uint32_t privilege = 0;
    char userName[kNameSize + 1] = {};
    char modelName[kNameSize + 1] = {};
    if (result == 0)
        result = session->ReadMemory(gvcp::reg::kMakerInfo, block, sizeof block);
    if (result == 0)
        result = session->ReadRegister(gvcp::reg::kControlPrivilege, privilege);
    if (result == 0)
        result = session->ReadMemory(gvcp::reg::kUserName, reinterpret_cast<uint8_t*>(userName), kNameSize);
    if (result == 0 && userName[0] == '\0')
        result = session->ReadMemory(gvcp::reg::kModelName, reinterpret_cast<uint8_t*>(modelName), kNameSize);
    if (result != 0)
        return result;
    auto word = [&block](int index) { return TcGet32(block + 4 * index); };
    bool newLayout = word(1) == 1;
    info.UniqueId = id;
    info.PartNumber = newLayout ? word(4) : word(11);
    info.PartVersion = newLayout ? word(5) : word(12);
    info.PermittedAccess = privilege == 0 ? kOpenAccessMonitorAndMaster : kOpenAccessMonitorOnly;
    info.InterfaceType = TcInterfaceEthernet;
    info.InterfaceId = session->AdapterIndex();
    TcFormatSerial(info.SerialString, word(3), info.PartNumber, info.PartVersion, word(7));
    SetDisplayName(info, userName, modelName);
    session->Close();
    return 0;
}

tTcStatus cTcGigEBusManager::FillFromAnnouncement(uint32_t id, sTcCameraInfo& info)
{
    gvcp::DiscoveryInfo announcement;
    if (!transport.Discoverer())
        return TcErrNotFound;
    if (tTcStatus result = transport.Discoverer()->CopyAnnouncement(id, announcement); result != 0)
        return result;
    info.UniqueId = id;
    info.PermittedAccess = kOpenAccessMonitorOnly;
    info.InterfaceType = TcInterfaceEthernet;
    info.InterfaceId = 0; // reached by broadcast only: no adapter of its own
    std::memcpy(info.SerialString, announcement.serial, sizeof announcement.serial);
    int prefix = 0;
    unsigned long partNumber = 0;
    char partVersion = 0;
    unsigned serial = 0;
    if (std::sscanf(announcement.serial, "%02d-%04lu%c-%05u", &prefix, &partNumber, &partVersion,
                    &serial) >= 3) {
        info.PartNumber = static_cast<uint32_t>(partNumber);
        info.PartVersion = static_cast<uint8_t>(partVersion);
    }
    SetDisplayName(info, announcement.userName, announcement.model);
    return 0;
}

// ---- Opening and closing -----------------------------------------------

tTcStatus cTcGigEBusManager::OpenCamera(uint32_t id, pTcCamera*& camera)
{
    cTcLockGuard guard(tableLock);
    if (!transport.IsOpenable(id))
        return TcErrNotFound;
    CameraRecord* record = Record(id);
    if (!record)
        return TcIntNoMemory;
    if (record->camera)
        return TcIntAlreadyExists;
    cTcGigESession* session = nullptr;
    if (tTcStatus result = transport.CreateExclusiveSession(id, session); result != 0)
        return result;
    record->camera.reset(new (std::nothrow) cTcGigECamera(*session, id));
    if (!record->camera || record->camera->Status() != 0) {
        tTcStatus result = record->camera ? record->camera->Status() : TcIntNoMemory;
        record->camera.reset();
        transport.CloseSession(id);
        return result;
    }
    camera = record->camera.get();
    return 0;
}

tTcStatus cTcGigEBusManager::OpenCameraByAddress(uint32_t address, pTcCamera*& camera)
{
    uint32_t id = 0;
    tTcStatus found = FindByAddress(address, id);
    if (found == TcErrTimeout)
        return TcErrNotFound;
    if (found != 0)
        return found;
    return OpenCamera(id, camera);
}

tTcStatus cTcGigEBusManager::CloseCamera(uint32_t id)
{
    cTcLockGuard guard(tableLock);
    auto found = cameras.find(id);
    if (found == cameras.end() || !found->second.camera)
        return TcErrNotFound;
    std::unique_ptr<cTcGigECamera> closing = std::move(found->second.camera);
    {
        cTcLockGuard cameraGuard(*closing);
        if (closing->IsOpen())
            closing->QueueClear();
    }
    closing.reset(); // before its session goes
    transport.CloseSession(id);
    return 0;
}

// ---- Finding by address --------------------------------------------------

bool cTcGigEBusManager::KnownAddress(uint32_t address, uint32_t& id)
{
    cTcGigEDiscoverer* discoverer = transport.Discoverer();
    if (!discoverer)
        return false;
    for (bool reachable : {true, false}) {
        for (uint32_t candidate : transport.List(reachable)) {
            uint32_t source = 0;
            if (discoverer->SourceAddressOf(candidate, source) == 0 && source == address &&
                transport.IsOpenable(candidate)) {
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
        return 0;
    cTcGigEDiscoverer* discoverer = transport.Discoverer();
    if (!discoverer)
        return TcErrNotFound;
    seekFound.Reset();
    seekAddress = host;
    tTcStatus result = discoverer->Seek(address, true);
    uint32_t found = 0;
    if (result == 0)
        result = seekFound.Wait(kSeekLimit, &found);
    discoverer->Seek(address, false);
    seekAddress = 0;
    if (result == 0)
        id = found;
    return result;
}

// ---- Transport events ------------------------------------------------------

void cTcGigEBusManager::NotifyPlugged(uint32_t id)
{
    if (transport.IsListable(id) && notifier)
        notifier->Notify(TcLinkKindPlugged, id);
}

void cTcGigEBusManager::OnTransportEvent(eTcTransportEvent event, uint32_t id, uint32_t value)
{
    switch (event) {
    case TcTrDetected: {
        cTcLockGuard guard(tableLock);
        if (CameraRecord* record = Record(id))
            record->filled = FillInfo(id, record->info) == 0 && transport.IsListable(id);
        NotifyPlugged(id);
        break;
    }
    case TcTrBack:
        NotifyPlugged(id);
        break;
    case TcTrGone:
        if (notifier)
            notifier->Notify(TcLinkKindUnplugged, id);
        break;
    case TcTrPrivilege: {
        cTcLockGuard guard(tableLock);
        if (CameraRecord* record = Record(id))
            record->info.PermittedAccess = value;
        break;
    }
    case TcTrLoader: {
        // Its identity is read through a loader channel; until then the
        // record says only what the announcement gave.
        {
            cTcLockGuard guard(tableLock);
            Record(id);
        }
        if (notifier)
            notifier->Notify(TcLinkKindLoader, id);
        break;
    }
    case TcTrNameChanged: {
        gvcp::DiscoveryInfo announcement;
        cTcLockGuard guard(tableLock);
        CameraRecord* record = Record(id);
        if (record && transport.Discoverer() &&
            transport.Discoverer()->CopyAnnouncement(id, announcement) == 0)
            std::memcpy(record->info.DisplayName, announcement.userName, kNameSize);
        break;
    }
    case TcTrReachability:
        if (value == 1) {
            {
                cTcLockGuard guard(tableLock);
                CameraRecord* record = Record(id);
                // Filled from the device itself now that it can be asked.
                if (record && !record->filled)
                    record->filled = FillInfo(id, record->info) == 0;
            }
            if (notifier)
                notifier->Notify(TcLinkKindPlugged, id);
        }
        break;
    case TcTrCameraEvents:
    case TcTrSeekAnswered:
        break;
    }
    if ((event == TcTrDetected || event == TcTrBack) && seekAddress != 0 && value == seekAddress)
        seekFound.Set(id);
}
