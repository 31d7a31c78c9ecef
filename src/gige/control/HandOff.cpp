#include "gige/control/HandOff.h"

#include <algorithm>
#include <sched.h>

#include "core/Spin.h"

namespace {

int64_t SteadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Into an average over the last eight or so samples (0: none yet). A sample
// is capped at four times the limit that matters, so one long wait (resends,
// a pause in the caller) counts as merely slow and the watches return soon
// after things are fast again.
void Average(std::atomic<int64_t>& average, int64_t sample, std::chrono::microseconds limit)
{
    sample = std::min<int64_t>(sample, 4 * std::chrono::nanoseconds(limit).count());
    const int64_t old = average.load(std::memory_order_relaxed);
    average.store(old == 0 ? sample : old + (sample - old) / 8, std::memory_order_relaxed);
}

// Twice the typical time, within the limit; nothing beyond it. Before the
// first sample, the limit.
std::chrono::nanoseconds Allowance(const std::atomic<int64_t>& typicalNs,
                                   std::chrono::microseconds limit)
{
    const std::chrono::nanoseconds typical(typicalNs.load(std::memory_order_relaxed));
    if (typical.count() == 0)
        return limit;
    if (typical > limit)
        return std::chrono::nanoseconds::zero();
    return std::min<std::chrono::nanoseconds>(2 * typical, limit);
}

} // namespace

bool cTcHandOff::Queued()
{
    arrivals.fetch_add(1, std::memory_order_relaxed);
    return !controllerWatching.load();
}

cTcHandOff::tNanoseconds cTcHandOff::BeginWait()
{
    if (const int64_t answered = answeredAt.load(std::memory_order_relaxed); answered != 0)
        Average(typicalGap, SteadyNanoseconds() - answered, kMaxControllerWatch);
    const int cpu = sched_getcpu();
    callerCpu.store(cpu, std::memory_order_relaxed);
    const tNanoseconds watch = CallerWatch();
    if (watch.count() == 0 || cpu == controllerCpu.load(std::memory_order_relaxed) ||
        callerWatching.exchange(true))
        return tNanoseconds::zero();
    return watch;
}

void cTcHandOff::EndWait(tNanoseconds watched, tNanoseconds took)
{
    if (watched.count() > 0)
        callerWatching.store(false);
    Average(typicalRoundTrip, took.count(), kMaxCallerWatch);
}

void cTcHandOff::Answered()
{
    answeredAt.store(SteadyNanoseconds(), std::memory_order_relaxed);
    controllerCpu.store(sched_getcpu(), std::memory_order_relaxed);
}

void cTcHandOff::WatchForNext()
{
    const tNanoseconds watch = ControllerWatch();
    if (watch.count() == 0 || sched_getcpu() == callerCpu.load(std::memory_order_relaxed))
        return;
    const uint64_t before = arrivals.load(std::memory_order_relaxed);
    controllerWatching.store(true);
    const auto until = std::chrono::steady_clock::now() + watch;
    // The clock is read every few dozen rounds only.
    for (unsigned round = 1; arrivals.load(std::memory_order_relaxed) == before; ++round) {
        if (round % 32 == 0 && std::chrono::steady_clock::now() >= until)
            break;
        TcCpuRelax();
    }
    controllerWatching.store(false);
}

cTcHandOff::tNanoseconds cTcHandOff::CallerWatch() const
{
    return Allowance(typicalRoundTrip, kMaxCallerWatch);
}

cTcHandOff::tNanoseconds cTcHandOff::ControllerWatch() const
{
    return Allowance(typicalGap, kMaxControllerWatch);
}
