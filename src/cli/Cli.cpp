/*
 * Gives commands their library session, their failure messages and their way from a camera's text
 * to a camera. An IPv4 address goes straight to the library, while other text is first turned into
 * a unique id by polling discovery until the camera shows up, the wait runs out or the user
 * interrupts. Describing and opening a camera both take this path. The hints run after such a
 * failure and look at the status, or at the list of unreachable cameras, to choose their advice.
 */
#include "Cli.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace cli {

namespace {

// The position in the table is the status's number, so an entry inserted or moved shifts the texts
// after it. Numbers 0 to 22 have a text; StatusText answers 23 and above with "Unknown status".
constexpr std::array<const char*, 23> kStatusTexts = {
    "No error",
    "Unexpected camera fault",
    "Unexpected fault in Tessra or driver",
    "Camera handle is invalid",
    "Bad parameter to API call",
    "Sequence of API calls is incorrect",
    "Camera or attribute not found",
    "Camera cannot be opened in the specified mode",
    "Camera was unplugged",
    "Setup is invalid (an attribute is invalid)",
    "System/network resources or memory not available",
    "1394 bandwidth not available",
    "Too many frames on queue",
    "Frame buffer is too small",
    "Frame cancelled by user",
    "The data for the frame was lost",
    "Some data in the frame is missing",
    "Timeout during wait",
    "Attribute value is out of the expected range",
    "Attribute is not this type (wrong access function)",
    "Attribute write forbidden at this time",
    "Attribute is not available at this time",
    "Streaming port is blocked by the firewall",
};

// How long an id, serial or name waits for discovery to report the camera.
constexpr auto kDiscoveryWait = std::chrono::seconds(5);
constexpr auto kDiscoveryPoll = std::chrono::milliseconds(100);

// The field may lack its terminator, so the compare stops at its capacity. A text shorter than the
// capacity brings its own terminator into the compare, so "cam" does not match a field holding
// "camera".
bool SameText(const char* field, size_t capacity, const std::string& text)
{
    return text.size() < capacity && std::strncmp(field, text.c_str(), capacity) == 0;
}

using tLister = uint32_t (*)(sTcCameraInfo*, uint32_t, uint32_t*);

// The unique id of the camera whose serial text or display name is `text`,
// among those the lister gives.
bool FindByName(tLister lister, const std::string& text, uint32_t& uniqueId)
{
    sTcCameraInfo cameras[64];
    const uint32_t listed = lister(cameras, 64, nullptr);
    // Bounded by the array as well as by the returned count, so a count above 64 cannot lead past
    // the end. The first match wins when two cameras share a name.
    for (uint32_t i = 0; i < listed && i < 64; ++i) {
        const sTcCameraInfo& info = cameras[i];
        if (SameText(info.SerialString, sizeof info.SerialString, text) ||
            SameText(info.DisplayName, sizeof info.DisplayName, text)) {
            uniqueId = info.UniqueId;
            return true;
        }
    }
    return false;
}

// Reachable cameras first; one on another subnet can still be described
// and given a new address.
bool FindByName(const std::string& text, uint32_t& uniqueId)
{
    return FindByName(TcCameraList, text, uniqueId) ||
           FindByName(TcCameraListUnreachable, text, uniqueId);
}

} // namespace

Library::Library(bool discovery) : status(discovery ? TcInitialize() : TcInitializeNoDiscovery())
{
}

Library::~Library()
{
    // Only a successful initialisation is undone.
    if (status == TcErrNone)
        TcUnInitialize();
}

const char* StatusText(eTcError status)
{
    return status < kStatusTexts.size() ? kStatusTexts[status] : "Unknown status";
}

int Fail(const std::string& what, eTcError status)
{
    std::fprintf(stderr, "tessra: %s: %s (status %u)\n", what.c_str(), StatusText(status), status);
    return 1;
}

void HintAtList(const std::string& camera, eTcError status)
{
    if (status != TcErrNotFound && status != TcErrTimeout)
        return;
    // The address itself is not used; parsing only tells which of the two messages fits.
    if (uint32_t address = 0; ParseIpv4(camera, address))
        std::fprintf(stderr, "tessra: no camera answered at %s (tessra list shows those that do)\n",
                     camera.c_str());
    else
        std::fprintf(stderr,
                     "tessra: discovery found no camera with the id, serial or name \"%s\" "
                     "within %lld s (tessra list shows those it finds)\n",
                     camera.c_str(), static_cast<long long>(kDiscoveryWait.count()));
}

// Text that parses as a number is taken as a unique id and not tried as a serial or name, so a
// serial of digits alone is looked up as an id. The lookup comes before the deadline check, so it
// runs at least once, and one last time after the final sleep.
eTcError ResolveCamera(const std::string& camera, uint32_t& uniqueId)
{
    const bool byId = ParseUint32(camera, uniqueId);
    const auto deadline = std::chrono::steady_clock::now() + kDiscoveryWait;
    for (;;) {
        sTcCameraInfo info{};
        if (byId ? TcCameraInfo(uniqueId, &info) == TcErrNone : FindByName(camera, uniqueId))
            return TcErrNone;
        if (std::chrono::steady_clock::now() >= deadline)
            return TcErrNotFound;
        // Checked between polls, so an interrupt is noticed within about one poll interval instead
        // of after the full wait.
        if (Interrupted())
            return TcErrCancelled;
        std::this_thread::sleep_for(kDiscoveryPoll);
    }
}

// Looks at no more than 64 entries; a camera beyond them counts as not seen.
bool SeenOnlyByBroadcast(uint32_t uniqueId)
{
    sTcCameraInfo cameras[64];
    const uint32_t listed = TcCameraListUnreachable(cameras, 64, nullptr);
    for (uint32_t i = 0; i < listed && i < 64; ++i)
        if (cameras[i].UniqueId == uniqueId)
            return true;
    return false;
}

void HintAtRefusedControl(const std::string& camera)
{
    sTcCameraInfo info{};
    sTcIpSettings settings{};
    // The camera is described again because the caller has only its text, while the unreachable
    // list is searched by unique id. If that fails, the message about another controlling host is
    // printed.
    if (DescribeCamera(camera, info, settings) == TcErrNone && SeenOnlyByBroadcast(info.UniqueId)) {
        std::fprintf(stderr,
                     "tessra: (it answered from another subnet, where no host can control it: "
                     "tessra ip %s --set persistent ADDRESS MASK gives it an address in this "
                     "host's)\n",
                     camera.c_str());
        return;
    }
    std::fprintf(stderr, "tessra: (another program or host controls it; --monitor opens it to "
                         "read, where the command allows)\n");
}

eTcError DescribeCamera(const std::string& camera, sTcCameraInfo& info, sTcIpSettings& settings)
{
    // By address one call fills both records and no discovery is needed; by id it takes two calls
    // after the wait.
    if (uint32_t address = 0; ParseIpv4(camera, address))
        return TcCameraInfoByAddr(address, &info, &settings);
    uint32_t uniqueId = 0;
    if (eTcError status = ResolveCamera(camera, uniqueId); status != TcErrNone)
        return status;
    if (eTcError status = TcCameraInfo(uniqueId, &info); status != TcErrNone)
        return status;
    return TcCameraIpSettingsGet(uniqueId, &settings);
}

OpenCamera::~OpenCamera()
{
    if (handle)
        TcCameraClose(handle);
}

// Meant for one call per object, since the destructor closes only the handle stored last.
eTcError OpenCamera::Open(const std::string& camera, eTcAccess access)
{
    if (uint32_t address = 0; ParseIpv4(camera, address))
        return TcCameraOpenByAddr(address, access, &handle);
    uint32_t uniqueId = 0;
    if (eTcError found = ResolveCamera(camera, uniqueId); found != TcErrNone)
        return found;
    return TcCameraOpen(uniqueId, access, &handle);
}

} // namespace cli
