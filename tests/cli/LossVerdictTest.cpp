// The sentence that ends a stream: each cause of loss wins when it lost the
// most, and names its fix; numbers carry thousands separators.
#include "LossVerdict.h"

#include <gtest/gtest.h>

namespace cli {
namespace {

// Sets the frame counts only. The packet counters keep the state sLossCounts gives them, which the
// table uses as "not reported", apart from a counter set to 0.
sLossCounts Frames(uint64_t complete, uint64_t missing = 0, uint64_t tooSmall = 0)
{
    sLossCounts c;
    c.framesComplete = complete;
    c.framesMissingData = missing;
    c.framesTooSmall = tooSmall;
    return c;
}

// Works on its own copy of the counts and returns it, so a table row can be a single expression.
// Change is a template parameter because every row passes a lambda of a different type.
template <class Change>
sLossCounts With(sLossCounts c, Change change)
{
    change(c);
    return c;
}

// The frames are judged first. If none is incomplete the cause is "none", even with hostDropped at
// 7. Otherwise frames too small are weighed against frames missing data: 1,001 against 1 gives
// bufferTooSmall although 99,999 packets were given up, while 1 against 5 leaves the choice to the
// packet counters.
TEST(LossVerdict, TheMainCauseAndItsFix)
{
    struct Case {
        const char* what;
        sLossCounts counts;
        // Among the packet counters the largest names the cause: 2,310 dropped by the host beat 40
        // given up, 1,000,000 given up beat 2 dropped, and 6,000 from strangers beat 5 given up.
        // At 8 against 8 the host is blamed.
        const char* cause;
        // Null where only the choice of cause matters, because another row already covers the
        // wording.
        const char* sentence;
    };
    // Rows that leave a counter out check the fallbacks: without recovered the resent count is
    // quoted, without givenUp the missed count, and with no packet counts at all the sentence
    // speaks of incomplete frames. When both are present, recovered wins: 4,500 is quoted and not
    // the 9 in resent. Counts of 1 check the singular wording, "1 packet was" against "2,310
    // packets were".
    const Case cases[] = {
        {"nothing at all", Frames(0), "noPackets",
         "No packets arrived from the camera: a firewall, reverse-path filtering (rp_filter) or "
         "the camera's stream destination keeps them away; run tessra doctor to find which."},
        {"nothing, with the packet counter at zero",
         With(Frames(0), [](auto& c) { c.received = 0; }), "noPackets", nullptr},
        {"only strangers", With(Frames(0), [](auto& c) { c.received = 0, c.wrongSender = 1; }),
         "wrongSender",
         "1 datagram from another address than the camera's was dropped: another device sends "
         "to the stream port; find it and stop it."},
        {"packets but no frame", With(Frames(0), [](auto& c) { c.received = 12345; }),
         "noFrameQueued",
         "12,345 packets arrived but no frame was handed back: no frame was queued to take the "
         "images; queue frames before acquisition starts and again as each one is done."},
        {"clean, nothing resent", With(Frames(300), [](auto& c) { c.resent = 0; }), "none",
         "All 300 frames arrived complete; no packet was lost."},
        {"clean, resent without the recovery counter",
         With(Frames(1200), [](auto& c) { c.resent = 1; }), "none",
         "All 1,200 frames arrived complete; 1 packet lost on the wire was recovered by resend."},
        {"clean, recovered counted",
         With(Frames(30), [](auto& c) { c.resent = 9, c.recovered = 4500, c.hostDropped = 7; }),
         "none",
         "All 30 frames arrived complete; 4,500 packets lost on the wire were recovered by "
         "resend."},
        {"socket buffer full",
         With(Frames(10, 3),
              [](auto& c) { c.hostDropped = 2310, c.givenUp = 40, c.wrongSender = 0; }),
         "socketBufferFull",
         "2,310 packets were dropped by this host because the receive buffer was full: raise "
         "net.core.rmem_max to 16 MiB (sysctl -w net.core.rmem_max=16777216), or let the "
         "library use the packet ring (CAP_NET_RAW)."},
        {"packet ring full",
         With(Frames(10, 3), [](auto& c) { c.hostDropped = 50, c.packetRing = true; }),
         "packetRingFull",
         "50 packets were dropped by this host because the packet ring was full: frames are "
         "handed back too slowly or the CPU is too busy; return frames sooner or free the CPU."},
        {"given up on the wire",
         With(Frames(10, 3), [](auto& c) { c.hostDropped = 2, c.givenUp = 1000000; }), "lostOnWire",
         "1,000,000 packets were lost on the wire and not recovered by resend: the cable, a "
         "switch or the link's load; share the link with tessra plan, lower the frame rate, or "
         "check the cable."},
        {"missed, without the given-up counter", With(Frames(10, 1), [](auto& c) { c.missed = 1; }),
         "lostOnWire",
         "1 packet was lost on the wire and not recovered by resend: the cable, a switch or the "
         "link's load; share the link with tessra plan, lower the frame rate, or check the "
         "cable."},
        {"incomplete frames, no packet counts", Frames(10, 2), "lostOnWire",
         "2 frames arrived incomplete, their packets lost on the wire: the cable, a switch or "
         "the link's load; share the link with tessra plan, lower the frame rate, or check the "
         "cable."},
        {"strangers beside incomplete frames",
         With(Frames(10, 2), [](auto& c) { c.givenUp = 5, c.wrongSender = 6000; }), "wrongSender",
         nullptr},
        {"a tie goes to the host",
         With(Frames(1, 1), [](auto& c) { c.hostDropped = c.givenUp = 8; }), "socketBufferFull",
         nullptr},
        {"frames too small", With(Frames(2, 1, 1001), [](auto& c) { c.givenUp = 99999; }),
         "bufferTooSmall",
         "1,001 frames were handed back because the image did not fit the buffer: the image size "
         "changed while streaming; start the stream again after changing the geometry or pixel "
         "format."},
        {"more frames missing data than too small",
         With(Frames(2, 5, 1), [](auto& c) { c.givenUp = 9; }), "lostOnWire", nullptr},
    };
    for (const Case& c : cases) {
        const sLossVerdict verdict = JudgeLoss(c.counts);
        // The cause is a C string, so its characters have to be compared; EXPECT_EQ would compare
        // two pointers.
        EXPECT_STREQ(verdict.cause, c.cause) << c.what;
        if (c.sentence) {
            EXPECT_EQ(verdict.sentence, c.sentence) << c.what;
        }
    }
}

TEST(LossVerdict, ThousandsAreSeparated)
{
    // The values sit on the edges of the grouping: 999 is the last without a separator and 1000
    // the first with one. UINT64_MAX has 20 digits, so six full groups of three follow a leading
    // group of two.
    const std::pair<uint64_t, const char*> cases[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1,000"},
        {16777216, "16,777,216"},
        {UINT64_MAX, "18,446,744,073,709,551,615"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(Thousands(value), text) << value;
}

} // namespace
} // namespace cli
