// How the event log shows one camera event: seconds since the first event
// shown, the event id and its four data words.
#pragma once

#include <QString>

#include <cstdint>

#include <tessra.h>

namespace orvisto {

// The event's 64-bit camera timestamp.
std::uint64_t EventTimestamp(const sTcCameraEvent& event);

// Measures event times from the first event shown. A reference of 0 means
// none yet, so an event stamped 0 leaves the next one to become it.
class CEventClock {
public:
    // Ticks per second; 0 when the camera does not say.
    explicit CEventClock(double frequency) : frequency_(frequency) {}

    // Seconds since the reference, which the first event sets. Without a
    // frequency the raw tick difference stands in for seconds.
    double Elapsed(std::uint64_t timestamp);

    std::uint64_t Reference() const { return reference_; }

private:
    double frequency_;
    std::uint64_t reference_ = 0;
};

// "      2.50 : 40000 [0x00000001,0x00000002,0x00000003,0x00000004]"; the
// same in every locale.
QString EventLine(double seconds, const sTcCameraEvent& event);

} // namespace orvisto
