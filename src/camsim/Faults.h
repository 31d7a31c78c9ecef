// Faults a test or a person can switch on in a running camera.
#pragma once

#include <cstdint>
#include <set>
#include <string>

namespace camsim {

struct Faults {
    double dropRatio = 0;                // stream packets (data) lost at random
    std::set<std::uint32_t> dropPackets; // packet ids lost in every block
    double dropLeaders = 0;              // ratio of leaders lost
    double dropTrailers = 0;             // ratio of trailers lost
    double duplicate = 0;                // ratio of packets sent twice
    double reorder = 0;                  // ratio of packets swapped with their successor
    bool unplugged = false;              // no answers, no stream, no events
    std::uint32_t answerDelayMs = 0;     // GVCP answers go out this late
};

// Applies one stream/link fault command ("drop-ratio 0.1", "drop-packets 3,7",
// "drop-leaders 1", "drop-trailers 0.5", "duplicate 0.1", "reorder 0.1",
// "unplug", "replug", "delay 500", "clear"). Returns false with `error` set
// for anything else.
bool applyFault(const std::string& line, Faults& faults, std::string& error);

} // namespace camsim
