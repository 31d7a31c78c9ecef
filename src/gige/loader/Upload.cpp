#include "gige/loader/Upload.h"

#include <chrono>
#include <cstring>
#include <new>
#include <thread>

#include "core/Bytes.h"

namespace {

// The control privilege register reads this while a host controls the
// device; its heartbeat timeout is then not the loader's to take.
constexpr uint32_t kPrivilegeControl = 2;
constexpr uint32_t kStartLimit = 2000; // ms for the controller's thread to run

} // namespace

cTcGigEUpload::cTcGigEUpload(const Target& target, pTcGigEUploadObserver* lossObserver)
    : device(target.device), observer(lossObserver)
{
    auto mode = target.unicastAnswers ? cTcGigEController::ModeLoaderUnicast
                                      : cTcGigEController::ModeLoader;
    // Addressed by hardware address through the adapter the announcement
    // came in on: a loader's IP settings need not fit any subnet of ours.
    controller.reset(new (std::nothrow) cTcGigEController(mode, nullptr, target.device,
                                                          target.adapterMac, this, target.source));
    if (!controller) {
        status = tTcStatus::NoMemory;
        return;
    }
    Inherit(controller->Status());
    if (status.Ok())
        Inherit(controller->Start());
}

cTcGigEUpload::~cTcGigEUpload()
{
    if (controller)
        controller->StopAndWait();
}

tTcStatus cTcGigEUpload::ReadRegister(uint32_t address, uint32_t& value)
{
    uint32_t count = 1;
    return controller->ReadRegisters(&address, &value, count);
}

tTcStatus cTcGigEUpload::Open(bool keepSession)
{
    controller->Enable(true);
    if (controller->WaitStarted(kStartLimit).Failed()) {
        controller->Enable(false);
        return tTcStatus::SystemFailure;
    }
    uint32_t privilege = 0;
    tTcStatus result = ReadRegister(gvcp::reg::kControlPrivilege, privilege);
    if (result.Ok() && privilege != kPrivilegeControl) {
        uint32_t timeout = 0;
        result = ReadRegister(gvcp::reg::kHeartbeatTimeout, timeout);
        if (result.Ok())
            controller->SetHeartbeatTimeout(timeout);
    }
    if (result.Ok())
        result = controller->MakerWrite(OpBegin, nullptr, 0);
    if (result.Failed()) {
        controller->SetHeartbeatTimeout(0);
        controller->Enable(false);
        return result;
    }
    // The loader session is ours now: the loader's own limit no longer applies.
    controller->SetHeartbeatTimeout(kOpenHeartbeatTimeout);
    keep = keepSession;
    state = Opened;
    return tTcStatus::Success;
}

tTcStatus cTcGigEUpload::Close()
{
    tTcStatus result = tTcStatus::Success;
    if (state == Opened && !keep) {
        result = controller->MakerWrite(OpEnd, nullptr, 0);
        if (result.Ok()) // the loader needs a moment before it takes a new session
            std::this_thread::sleep_for(std::chrono::milliseconds(kEndSettle));
    }
    controller->SetHeartbeatTimeout(0);
    controller->Enable(false);
    state = Closed;
    return result;
}

tTcStatus cTcGigEUpload::ReadIdentity(uint8_t* buffer, uint32_t length)
{
    if (!buffer || length != kIdentitySize)
        return tTcStatus::BadParameter;
    tTcStatus result = controller->MakerCommand(OpIdentity, nullptr, 0, buffer, length);
    if (result.Failed())
        return result;
    for (uint32_t at = 0; at < length; at += 4) {
        uint32_t word = TcGet32(buffer + at);
        std::memcpy(buffer + at, &word, sizeof word);
    }
    return tTcStatus::Success;
}

tTcStatus cTcGigEUpload::ReadState(uint32_t& word)
{
    uint8_t raw[4] = {};
    tTcStatus result = controller->MakerCommand(OpState, nullptr, 0, raw, sizeof raw);
    if (result.Ok())
        word = TcGet32(raw);
    return result;
}

sTcLoaderIdentity cTcGigEUpload::IdentityOf(const uint8_t (&block)[kIdentitySize])
{
    auto word = [&block](int index) {
        uint32_t value;
        std::memcpy(&value, block + 4 * index, sizeof value);
        return value;
    };
    sTcLoaderIdentity identity;
    identity.serialPrefix = word(3);
    identity.partNumber = word(4);
    identity.partVersion = word(5);
    identity.serialNumber = word(7);
    return identity;
}

void cTcGigEUpload::OnDeviceLost()
{
    lost = true;
    if (observer)
        observer->OnUploadLost(UniqueId());
}
