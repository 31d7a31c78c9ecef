// The one sentence that ends a stream: what lost the most, and what to do
// about it. Pure: counts in, sentence out, so every cause can be tried
// without a camera.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace cli {

// What a stream counted. A statistic the camera does not publish is empty.
struct sLossCounts {
    uint64_t framesComplete = 0;
    uint64_t framesMissingData = 0; // handed back with data missing
    uint64_t framesTooSmall = 0;    // handed back: the image did not fit
    uint64_t framesFailed = 0;      // handed back for any other reason
    bool packetRing = false;        // the packet ring received, not a UDP socket
    std::optional<uint64_t> received;
    std::optional<uint64_t> missed; // missing from frames given up
    std::optional<uint64_t> resent;
    std::optional<uint64_t> hostDropped;
    std::optional<uint64_t> recovered;
    std::optional<uint64_t> givenUp;
    std::optional<uint64_t> wrongSender;
};

struct sLossVerdict {
    const char* cause; // machine-readable: "none", "noPackets", "lostOnWire", ...
    std::string sentence;
};

sLossVerdict JudgeLoss(const sLossCounts& counts);

// 2310 as "2,310".
std::string Thousands(uint64_t value);

} // namespace cli
