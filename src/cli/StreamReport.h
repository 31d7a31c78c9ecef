// What stream prints: a line a second and a summary, as text or as JSON
// Lines, from the capture's frame counts and the library's stream
// statistics.
#pragma once

#include <cstdint>
#include <iterator>

#include "Capture.h"
#include "tessra.h"

namespace cli {

// The library's packet statistics ("/Stats"), where the camera has them,
// in the order of the table in StreamReport.cpp.
enum eStatistic : size_t {
    kStatReceived,
    kStatMissed,
    kStatErroneous,
    kStatRequested,
    kStatResent,
    kStatFramesDropped,
    // Why packets went missing.
    kStatHostDropped,
    kStatRecovered,
    kStatGivenUp,
    kStatLate,
    kStatDuplicate,
    kStatReordered,
    kStatWrongSender,
    kStatCount
};
struct sStatistics {
    static constexpr size_t kCount = kStatCount;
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

// How the receivers are named.
inline constexpr const char* kPacketRing = "packet ring";
inline constexpr const char* kUdpSocket = "UDP socket";

// How the stream went.
struct sStreamEnd {
    const char* receiver = ""; // kPacketRing or kUdpSocket
    bool interrupted = false;
    bool lost = false;
};

void PrintSecond(const sInterval& second, bool json);
// The summary ends with the verdict: the main cause of loss and its fix.
void PrintSummary(const sInterval& whole, const sStreamEnd& end, bool json);

} // namespace cli
