// Reading and changing a camera's IP configuration. A camera this process
// has open is asked through its own session; any other through a session of
// the caller's own, so this also works for a camera on a foreign subnet and
// for several callers at once.
#include <arpa/inet.h>

#include "api/CameraCall.h"
#include "api/GigECamera.h"
#include "api/ManagerCall.h"

namespace {

// Runs the operation on the open camera of this id under its camera lock;
// false when the id has no open handle, or its handle is being closed.
template <class Operation>
bool OnOpenCamera(uint32_t uniqueId, tTcStatus& result, Operation&& operation)
{
    hTcCamera handle = TcLibrary().Handles().HandleOf(uniqueId);
    if (!handle)
        return false;
    cTcCameraHold hold(handle);
    if (hold.Refusal().Failed())
        return false;
    result = TcLockedCall(hold.Camera(), [&](pTcCamera& camera) -> tTcStatus {
        auto* gige = dynamic_cast<cTcGigECamera*>(&camera);
        return gige ? operation(*gige) : tTcStatus::WrongType;
    });
    return true;
}

// Opens a session of the caller's own with the access word, runs the
// operation and closes it again.
template <class Operation>
tTcStatus OnTemporaryCamera(cTcCameraManager& manager, uint32_t uniqueId, uint32_t access,
                            Operation&& operation)
{
    std::unique_ptr<cTcGigESession> session;
    if (tTcStatus created = manager.CreateTemporarySession(uniqueId, session); created.Failed())
        return created;
    cTcGigECamera camera(*session, uniqueId);
    return TcLockedCall(camera, [&](pTcCamera&) -> tTcStatus {
        if (tTcStatus opened = camera.Open(access); opened.Failed())
            return opened;
        tTcStatus done = operation(camera);
        camera.Close().Ignore(); // a temporary session: the operation's answer is the one
        return done;
    });
}

bool IsContiguousMask(uint32_t mask)
{
    uint32_t hostBits = ~mask;
    return (hostBits & (hostBits + 1)) == 0;
}

// An address a camera could never be reached at on this subnet.
bool IsUnusableAddress(uint32_t address, uint32_t mask)
{
    uint32_t hostBits = ~mask;
    bool subnetBroadcast = hostBits != 0 && (address & hostBits) == hostBits;
    return address == 0 || (address >> 24) == 127 || (address >> 28) == 0xE || subnetBroadcast;
}

constexpr uint32_t kModeStoredAddress = 1;

// With the stored-address mode the camera would take these on its next
// start and might never be reachable again: refuse them before sending.
tTcStatus CheckStoredSettings(const sTcIpSettings& settings)
{
    if (!(settings.Mode & kModeStoredAddress))
        return tTcStatus::Success;
    uint32_t mask = ntohl(settings.StoredSubnet);
    uint32_t address = ntohl(settings.StoredAddress);
    if (!IsContiguousMask(mask) || IsUnusableAddress(address, mask))
        return tTcStatus::BadParameter;
    return tTcStatus::Success;
}

} // namespace

extern "C" {

eTcError TcCameraIpSettingsGet(uint32_t uniqueId, sTcIpSettings* settings)
{
    return TcManagerCall({settings}, [&](cTcCameraManager& manager) -> tTcStatus {
        *settings = sTcIpSettings{};
        auto read = [&](cTcGigECamera& camera) {
            return camera.Session().IpSettingsGet(*settings);
        };
        tTcStatus result;
        if (!OnOpenCamera(uniqueId, result, read))
            result =
                OnTemporaryCamera(manager, uniqueId, kTcAccessBare | kTcAccessNoCatalogue, read);
        return result;
    });
}

eTcError TcCameraIpSettingsChange(uint32_t uniqueId, const sTcIpSettings* settings)
{
    return TcManagerCall({settings}, [&](cTcCameraManager& manager) -> tTcStatus {
        if (tTcStatus refused = CheckStoredSettings(*settings); refused.Failed())
            return refused;
        if (TcLibrary().Handles().HandleOf(uniqueId))
            return tTcStatus::BadSequence; // not while this process has it open
        tTcStatus result = OnTemporaryCamera(
            manager, uniqueId, TcAccessMonitor | kTcAccessNoCatalogue,
            [&](cTcGigECamera& camera) { return camera.Session().IpSettingsChange(*settings); });
        // The camera may take its new address before it answers.
        return result == tTcStatus::Unplugged ? tTcStatus::Success : result;
    });
}

} // extern "C"
