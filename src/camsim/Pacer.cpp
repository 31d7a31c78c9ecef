/*
 * Keeps one running due time: mayLeave() compares it with the caller's clock, sent() moves it on
 * by wire time plus gap, and resume() lifts it to now after idleness.
 */
#include "Pacer.h"

#include <algorithm>

namespace camsim {

void Pacer::configure(std::uint64_t bytesPerSecond, std::uint64_t delayNs)
{
    bytesPerSecond_ = bytesPerSecond;
    delayNs_ = delayNs;
}

void Pacer::resume(std::uint64_t nowNs)
{
    dueNs_ = std::max(dueNs_, nowNs);
}

bool Pacer::mayLeave(std::uint64_t nowNs, std::uint64_t slackNs)
{
    if (dueNs_ + slackNs < nowNs)
        dueNs_ = nowNs;
    return dueNs_ <= nowNs + slackNs;
}

void Pacer::sent(std::uint64_t bytes)
{
    // Multiplying before dividing keeps the fraction: 1500 bytes at 125,000,000 bytes per second
    // take 12,000 ns.
    const std::uint64_t wireNs = bytesPerSecond_ == 0 ? 0 : bytes * 1'000'000'000 / bytesPerSecond_;
    dueNs_ += wireNs + delayNs_;
}

} // namespace camsim
