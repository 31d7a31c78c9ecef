// When each stream packet may leave. A camera's link gives every packet its
// wire time at the stream's byte rate (0x11144), and the stream channel
// packet delay (0x0D08) adds a gap after each one. Pure: the caller passes
// the time, so tests drive it with numbers instead of sleeping.
#pragma once

#include <cstdint>

namespace camsim {

class Pacer {
public:
    // 0 for either: no limit from it.
    void configure(std::uint64_t bytesPerSecond, std::uint64_t delayNs);
    // A run of packets begins at `nowNs`: time the link stood idle is not
    // saved up for a burst.
    void resume(std::uint64_t nowNs);
    // The earliest time the next packet may leave.
    std::uint64_t dueNs() const { return dueNs_; }
    // Whether the next packet may leave at `nowNs`: it is due within
    // `slackNs` (packets that close together go out as one batch). A
    // sender that fell further behind (its thread stalled) goes on from
    // now: the time it lost is not made up by sending faster than the rate.
    bool mayLeave(std::uint64_t nowNs, std::uint64_t slackNs);
    // One packet of `bytes` (IP datagram size) has left.
    void sent(std::uint64_t bytes);

private:
    std::uint64_t bytesPerSecond_ = 0;
    std::uint64_t delayNs_ = 0;
    std::uint64_t dueNs_ = 0;
};

} // namespace camsim
