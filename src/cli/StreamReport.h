// What stream prints: a line a second and a summary, as text or as JSON
// Lines, from the capture's frame counts and the library's stream
// statistics.
#pragma once

#include <cstdint>
#include <iterator>

#include "Capture.h"
#include "tessra.h"

namespace cli {

// The library's packet statistics ("/Stats"), where the camera has them.
struct sStatistics {
    static constexpr size_t kCount = 6;
    bool has[kCount] = {};
    uint32_t value[kCount] = {};
};
sStatistics ReadStatistics(hTcCamera camera);

// A stretch of the stream: rates over `seconds`, counts since the start.
struct sInterval {
    double at = 0;      // seconds since the start
    double seconds = 0; // that the rates are over
    sFrameCounts counts;
    sFrameCounts before; // at the stretch's start (zero for the summary)
    sStatistics statistics;
};

// How the stream went.
struct sStreamEnd {
    const char* receiver = ""; // "packet ring" or "UDP socket"
    bool interrupted = false;
    bool lost = false;
};

void PrintSecond(const sInterval& second, bool json);
void PrintSummary(const sInterval& whole, const sStreamEnd& end, bool json);

} // namespace cli
