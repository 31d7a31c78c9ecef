/*
 * Moves a plan's numbers to and from a camera through its attributes, and looks up an adapter's
 * name and link speed from the system. Attribute calls run in sequence and stop at the first
 * error, leaving the attribute's name in the caller's string. When a rate is applied, the metering
 * mode is settled before the rate is written, and the value read back is what the caller gets.
 */
#include "CameraLink.h"

#include <net/if.h>

#include <algorithm>
#include <cstring>
#include <fstream>

namespace plan {

namespace {

constexpr const char* kModeAttribute = "BandwidthCtrlMode";
constexpr const char* kRateAttribute = "StreamBytesPerSecond";

std::string EnumValue(hTcCamera camera, const char* name)
{
    char text[64] = {};
    if (TcAttrEnumGet(camera, name, text, sizeof text, nullptr) != TcErrNone)
        return {};
    // The bounded length copes with a value that fills the buffer without a terminator.
    return std::string(text, strnlen(text, sizeof text));
}

// A camera metering by packet delay alone would ignore the byte rate.
eTcError LetTheByteRateCount(hTcCamera camera, std::string& failed)
{
    // A failed read gives an empty string, so it too counts as nothing to switch.
    if (EnumValue(camera, kModeAttribute) != "SCPD") // also a camera without the mode
        return TcErrNone;
    const eTcError status = TcAttrEnumSet(camera, kModeAttribute, "Both");
    if (status != TcErrNone)
        failed = kModeAttribute;
    return status;
}

} // namespace

eTcError ReadDemand(hTcCamera camera, sCameraDemand& demand, std::string& failed)
{
    uint32_t payload = 0;
    float rate = 0;
    if (eTcError status = TcAttrUint32Get(camera, "TotalBytesPerFrame", &payload);
        status != TcErrNone) {
        failed = "TotalBytesPerFrame";
        return status;
    }
    if (eTcError status = TcAttrFloat32Get(camera, "FrameRate", &rate); status != TcErrNone) {
        failed = "FrameRate";
        return status;
    }
    if (eTcError status = TcAttrUint32Get(camera, "PacketSize", &demand.packetSize);
        status != TcErrNone) {
        failed = "PacketSize";
        return status;
    }
    // Stored only after all three reads succeed, so a failure leaves the caller's payload and
    // frame rate as they were.
    demand.payloadBytes = payload;
    demand.framesPerSecond = rate;
    return TcErrNone;
}

eTcError ApplySetting(hTcCamera camera, uint64_t bytesPerSecond, sApplied& applied,
                      std::string& failed)
{
    if (eTcError status = LetTheByteRateCount(camera, failed); status != TcErrNone)
        return status;
    // Set ahead of the three calls that can fail on this attribute and cleared once they succeed.
    // A failure from here on does not undo a mode switch already made.
    failed = kRateAttribute;
    uint32_t least = 1, most = UINT32_MAX;
    if (eTcError status = TcAttrRangeUint32(camera, kRateAttribute, &least, &most);
        status != TcErrNone)
        return status;
    // Clamped in 64 bits before narrowing: 5,000,000,000 becomes at most 4,294,967,295 instead of
    // wrapping to 705,032,704.
    const uint64_t value = std::clamp<uint64_t>(bytesPerSecond, least, most);
    if (eTcError status = TcAttrUint32Set(camera, kRateAttribute, static_cast<uint32_t>(value));
        status != TcErrNone)
        return status;
    if (eTcError status = TcAttrUint32Get(camera, kRateAttribute, &applied.bytesPerSecond);
        status != TcErrNone)
        return status;
    failed.clear();
    applied.bandwidthMode = EnumValue(camera, kModeAttribute);
    return TcErrNone;
}

std::string AdapterName(uint32_t interfaceIndex)
{
    char name[IF_NAMESIZE] = {};
    return if_indextoname(interfaceIndex, name) ? name : "";
}

uint32_t AdapterLinkMbps(const std::string& adapter)
{
    // A slash would point the path below at some other directory.
    if (adapter.empty() || adapter.find('/') != std::string::npos)
        return 0;
    std::ifstream file("/sys/class/net/" + adapter + "/speed");
    // Signed and wide, so a reported -1 is seen as negative and gives 0, not a huge speed.
    long long speed = 0;
    if (!(file >> speed) || speed <= 0 || speed > UINT32_MAX)
        return 0;
    return static_cast<uint32_t>(speed);
}

} // namespace plan
