// The plan's side that touches cameras and adapters, through the public
// interface only: a camera's demand from its attributes, its share written
// as its byte rate, and an adapter's link speed.
#pragma once

#include <cstdint>
#include <string>

#include "BandwidthPlan.h"
#include "tessra.h"

namespace plan {

// Reads "TotalBytesPerFrame", "FrameRate" and "PacketSize" into `demand`
// (its name is left as is). On a failure `failed` names the attribute.
eTcError ReadDemand(hTcCamera camera, sCameraDemand& demand, std::string& failed);

// What a camera holds after its share was written.
struct sApplied {
    uint32_t bytesPerSecond = 0; // read back
    std::string bandwidthMode;   // "BandwidthCtrlMode" after, empty when it has none
};

// Writes the byte rate (within the attribute's range) and reads it back. A
// camera whose "BandwidthCtrlMode" is "SCPD" ignores the byte rate: it is
// switched to "Both", which keeps its packet delay and adds the rate.
// `failed` names the attribute of a failure.
eTcError ApplySetting(hTcCamera camera, uint64_t bytesPerSecond, sApplied& applied,
                      std::string& failed);

// The OS name of the adapter with this interface index, empty when unknown.
std::string AdapterName(uint32_t interfaceIndex);

// The adapter's link speed in Mbit/s from /sys/class/net/NAME/speed; 0 when
// it reports none (virtual adapters, a link that is down).
uint32_t AdapterLinkMbps(const std::string& adapter);

} // namespace plan
