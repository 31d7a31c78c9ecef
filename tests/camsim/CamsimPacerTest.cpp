// Packet pacing: the byte rate and the packet delay space packets out, and
// idle time is not saved up for a burst. Time is passed in, never slept.
#include "Pacer.h"

#include <gtest/gtest.h>

namespace camsim {
namespace {

TEST(CamsimPacer, RateAndDelaySpaceEachPacket)
{
    struct Case {
        std::uint64_t bytesPerSecond, delayNs, bytes, gapNs;
    } cases[] = {
        {0, 0, 1500, 0},                      // unlimited: all at once
        {125'000'000, 0, 1500, 12'000},       // 1 GbE wire time
        {0, 50'000, 1500, 50'000},            // the delay alone
        {125'000'000, 50'000, 9000, 122'000}, // both add up
    };
    for (const auto& c : cases) {
        Pacer pacer;
        pacer.configure(c.bytesPerSecond, c.delayNs);
        pacer.resume(1'000'000);
        for (int i = 1; i <= 3; ++i) {
            pacer.sent(c.bytes);
            EXPECT_EQ(pacer.dueNs(), 1'000'000 + i * c.gapNs)
                << c.bytesPerSecond << " " << c.delayNs;
        }
    }
}

TEST(CamsimPacer, IdleTimeIsNotSavedForABurst)
{
    Pacer pacer;
    pacer.configure(0, 10'000);
    pacer.resume(0);
    pacer.sent(100);
    pacer.resume(5'000'000); // the link stood idle
    EXPECT_EQ(pacer.dueNs(), 5'000'000u);
    pacer.sent(100);
    pacer.resume(5'000'001); // still owes the gap after the last packet
    EXPECT_EQ(pacer.dueNs(), 5'010'000u);
}

// A sender whose thread stalled sends, once it runs again, only what the
// slack allows at the rate, not everything that fell due meanwhile.
TEST(CamsimPacer, AStalledSenderDoesNotBurstToCatchUp)
{
    const struct {
        std::uint64_t bytesPerSecond, delayNs, stalledUntilNs;
        int batch; // packets that may leave together
    } cases[] = {
        {125'000'000, 0, 12'000, 9},         // on time: 100 us of 12 us packets
        {125'000'000, 0, 5'000'000, 9},      // 5 ms late: still 100 us worth
        {125'000'000, 38'000, 5'000'000, 3}, // rate and delay: 50 us a packet
        {0, 25'000, 5'000'000, 5},           // the delay alone
    };
    for (const auto& c : cases) {
        Pacer pacer;
        pacer.configure(c.bytesPerSecond, c.delayNs);
        pacer.resume(0);
        pacer.sent(1500);
        int batch = 0;
        for (; batch < 1000 && pacer.mayLeave(c.stalledUntilNs, 100'000); ++batch)
            pacer.sent(1500);
        EXPECT_EQ(batch, c.batch) << c.bytesPerSecond << " " << c.delayNs << " "
                                  << c.stalledUntilNs;
    }
}

} // namespace
} // namespace camsim
