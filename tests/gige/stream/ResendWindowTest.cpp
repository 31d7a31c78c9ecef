// How much a block may lose and still be asked for, when a gap is asked
// for, and where every packet that did not arrive once and in order went.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "AssemblerTesting.h"

using namespace gvsptest;
using namespace std::chrono_literals;

namespace {

class ResendWindow : public AssemblerBench {
protected:
    // 64 x 64 Mono8: data packets 1..64, trailer 65; 66 expected, so a
    // budget of 16 ids.
    static constexpr sLeader kLarge{64, 64};
    static constexpr uint32_t kLargeTrailer = 65;
    static constexpr uint32_t kLargeBytes = 64 * 64;

    // Every id the sink was asked for, with how often.
    std::map<uint32_t, int> AskedIds() const
    {
        std::map<uint32_t, int> asked;
        for (const sRequest& request : sink.requests)
            for (uint32_t id = request.first; id <= request.last; ++id)
                ++asked[id];
        return asked;
    }
    // Feeds the large image in the order given, asks again for nothing by
    // itself; returns the frame's status.
    uint32_t FeedLarge(const std::vector<uint32_t>& order)
    {
        TestFrame frame(kLargeBytes);
        Queue(frame);
        Feed(Image(1, kPayload, kLarge), order);
        uint32_t status = frame.frame.Status;
        assembler->AbortAll();
        while (TakeDone()) {
        }
        return status;
    }
};

struct sBudgetCase {
    const char* name;
    std::vector<uint32_t> order;
    uint32_t status;
    uint32_t requested; // ids asked for
};

// A frame may miss a quarter of its packets (at least 10), in one gap or
// spread over many, and still be recovered.
TEST_F(ResendWindow, ALargerFrameMayMissAQuarterOfItsPackets)
{
    const uint32_t t = kLargeTrailer;
    const sBudgetCase cases[] = {
        {"sixteen in one gap", Join({Ids(0, 9), Ids(26, t), Ids(10, 25)}), 0, 16},
        {"seventeen in one gap", Join({Ids(0, 9), Ids(27, t)}), TcErrDataMissing, 0},
        {"sixteen in four gaps",
         Join({Ids(0, 1), Ids(6, 11), Ids(16, 21), Ids(26, 31), Ids(36, t), Ids(2, 5), Ids(12, 15),
               Ids(22, 25), Ids(32, 35)}),
         0, 16},
        // Nothing is asked for: the window is still open when the second gap
        // takes the block over its budget.
        {"eighteen in two gaps", Join({Ids(0, 1), Ids(11, 20), Ids(30, t)}), TcErrDataMissing, 0},
    };
    for (const sBudgetCase& c : cases) {
        SCOPED_TRACE(c.name);
        sink.requests.clear();
        Make();
        EXPECT_EQ(FeedLarge(c.order), c.status);
        EXPECT_EQ(Stats().packetsRequested, c.requested);
        for (auto [id, times] : AskedIds())
            EXPECT_EQ(times, 1) << "id " << id;
    }
}

struct sLeaderCase {
    const char* name;
    uint32_t sensorWidth, sensorHeight;
    uint32_t firstId; // the first packet that arrives
    bool recovered;
};

// Before its leader a block's size is not known: the sensor's largest
// image bounds what a lost leader may cost.
TEST_F(ResendWindow, ALostLeaderIsRecoveredWithinTheBudgetOfTheSensorsLargestImage)
{
    const sLeaderCase cases[] = {
        {"no sensor size: ten ids", 0, 0, 10, true},
        {"no sensor size: eleven ids", 0, 0, 11, false},
        {"a sensor of 1280 x 1024 pixels", 1280, 1024, 17, true},
    };
    for (const sLeaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        Make(true, c.sensorWidth, c.sensorHeight);
        TestFrame frame(kImageBytes);
        Queue(frame);
        std::vector<tBytes> image = Image(1, kPayload);
        Feed(image, Join({Ids(c.firstId, kTrailerId), Ids(0, c.firstId - 1)}));
        if (c.recovered) {
            ASSERT_EQ(TakeDone(), &frame.frame);
            EXPECT_EQ(frame.frame.Status, 0u);
            EXPECT_EQ(Stats().packetsRequested, c.firstId);
        } else {
            EXPECT_EQ(TakeDone(), nullptr);
            EXPECT_EQ(Stats().framesDropped, 1u);
            EXPECT_EQ(Stats().packetsRequested, 0u);
            assembler->AbortAll();
            while (TakeDone()) {
            }
        }
    }
}

struct sWindowCase {
    const char* name;
    bool large;                       // the 64 x 64 image, else the 32 x 32 one (trailer 17)
    std::vector<uint32_t> before;     // packets in the window: nothing asked for yet
    std::vector<uint32_t> closing;    // the packets after which id 5 is asked for
    std::chrono::microseconds waited; // then, before RequestOverdue
};

// Id 5 is lost; it is asked for once 32 further packets came, the trailer
// came, 5 ms passed or a scan ran, and not a packet or a microsecond sooner.
TEST_F(ResendWindow, AGapIsAskedForOnceItIsDueAndNotBefore)
{
    const sWindowCase cases[] = {
        {"32 further packets", true, Ids(0, 4), Ids(6, 38), 0us},
        {"the trailer", false, Join({Ids(0, 4), Ids(6, 16)}), {17}, 0us},
        {"5 ms", true, Join({Ids(0, 4), Ids(6, 10)}), {}, 5000us},
    };
    for (const sWindowCase& c : cases) {
        SCOPED_TRACE(c.name);
        Make();
        sink.requests.clear();
        TestFrame frame(c.large ? kLargeBytes : kImageBytes);
        Queue(frame);
        std::vector<tBytes> image = Image(1, kPayload, c.large ? kLarge : sLeader{});
        Feed(image, c.before);
        if (!c.closing.empty()) {
            Feed(image, std::vector<uint32_t>(c.closing.begin(), c.closing.end() - 1));
            EXPECT_TRUE(sink.requests.empty()) << "a packet early";
            Feed(image.at(c.closing.back()));
        } else {
            pTcStreamClock::tTime due;
            ASSERT_TRUE(assembler->NextDue(due));
            EXPECT_EQ(due, clock.now + c.waited);
            clock.now += c.waited - 1us;
            assembler->RequestOverdue();
            EXPECT_TRUE(sink.requests.empty()) << "a microsecond early";
            clock.now += 1us;
            assembler->RequestOverdue();
        }
        EXPECT_EQ(sink.requests, (std::vector<sRequest>{{1, 5, 5}}));
        pTcStreamClock::tTime due;
        EXPECT_FALSE(assembler->NextDue(due)) << "nothing waits, so nothing wakes";
        assembler->AbortAll();
        while (TakeDone()) {
        }
    }
}

TEST_F(ResendWindow, TheScanAsksForEveryGapStillInTheWindow)
{
    TestFrame frame(kImageBytes);
    Queue(frame);
    Feed(Image(1, kPayload), Join({Ids(0, 2), Ids(4, 6)}));
    EXPECT_TRUE(sink.requests.empty());
    Scans(1);
    EXPECT_EQ(sink.requests, (std::vector<sRequest>{{1, 3, 3}}));
}

struct sOvertakenCase {
    const char* name;
    std::vector<uint32_t> first; // block 1 before block 2 begins
    int scans;                   // then
    std::vector<uint32_t> late;  // block 1's packets after the scans
    uint32_t status;
};

// A block the next one overtakes has its gaps asked for at once; the answers
// may arrive after the next scan, so it is given up only by the one after.
// Once a newer block has begun, a lost trailer no longer holds a block whose
// bytes are all in.
TEST_F(ResendWindow, AnOvertakenBlockWaitsAScanPeriodForItsResends)
{
    const sOvertakenCase cases[] = {
        {"its resend after a scan", Join({Ids(0, 4), Ids(6, kTrailerId)}), 1, {5}, 0},
        {"its trailer lost as well", Join({Ids(0, 4), Ids(6, kTrailerId - 1)}), 1, {5}, 0},
        {"no resend by the second scan",
         Join({Ids(0, 4), Ids(6, kTrailerId)}),
         2,
         {},
         TcErrDataMissing},
    };
    for (const sOvertakenCase& c : cases) {
        SCOPED_TRACE(c.name);
        Make();
        TestFrame first(kImageBytes), second(kImageBytes);
        Queue(first);
        Queue(second);
        std::vector<tBytes> one = Image(1, kPayload);
        Feed(one, c.first);
        Feed(Image(2, kPayload), {0});
        Scans(c.scans);
        Feed(one, c.late);
        ASSERT_EQ(TakeDone(), &first.frame);
        EXPECT_EQ(first.frame.Status, c.status);
        assembler->AbortAll();
        while (TakeDone()) {
        }
    }
}

// A block whose first packet comes too far in to recover its leader is
// given up; its packets count as lost only when a frame was waiting.
TEST_F(ResendWindow, ALeaderlessBlockCountsAsGivenUpOnlyWithAFrameWaiting)
{
    for (bool frameWaiting : {false, true}) {
        SCOPED_TRACE(frameWaiting ? "a frame waiting" : "no frame waiting");
        Make(true, 0, 0); // a budget of ten ids before the leader
        TestFrame frame(kImageBytes);
        if (frameWaiting)
            Queue(frame);
        Feed(Image(1, kPayload), Ids(12, kTrailerId));
        EXPECT_EQ(assembler->Causes().givenUp, frameWaiting ? 12u : 0u);
        assembler->AbortAll();
        while (TakeDone()) {
        }
    }
}

// Where the packets went: each cause counted once, in its own count only.
TEST_F(ResendWindow, EveryPacketNotTakenOnceAndInOrderIsCountedByItsCause)
{
    TestFrame first(kImageBytes), second(kImageBytes), third(kImageBytes);
    Queue(first);
    Queue(second);
    Queue(third);
    std::vector<tBytes> one = Image(1, kPayload);
    // Block 1: 4 overtaken by 5, 3 duplicated, 8 lost and resent after the
    // trailer asked for it; a packet after the frame completed is late.
    Feed(one, Join({Ids(0, 3), {5, 4, 3}, Ids(6, 7), Ids(9, kTrailerId), {8}, {2}}));
    ASSERT_EQ(TakeDone(), &first.frame);
    EXPECT_EQ(first.frame.Status, 0u);
    // Block 2: twelve lost in one gap, over the budget of ten.
    Feed(Image(2, kPayload), Join({Ids(0, 1), Ids(14, kTrailerId)}));
    ASSERT_EQ(TakeDone(), &second.frame);
    EXPECT_EQ(second.frame.Status, TcErrDataMissing);
    // Block 3: two lost, asked for and never resent; the scans give it up.
    Feed(Image(3, kPayload), Join({Ids(0, 2), Ids(5, kTrailerId)}));
    Scans(10);
    ASSERT_EQ(TakeDone(), &third.frame);
    EXPECT_EQ(third.frame.Status, TcErrDataMissing);

    const sTcStreamCauses& causes = assembler->Causes();
    EXPECT_EQ(causes.reordered, 1u);
    EXPECT_EQ(causes.duplicate, 1u);
    EXPECT_EQ(causes.recovered, 1u);
    // Block 2's packets after the gap that gave it up are late as well.
    EXPECT_EQ(causes.late, 1u + (kTrailerId - 14));
    EXPECT_EQ(causes.givenUp, 12u + 2u);
    EXPECT_EQ(causes.hostDropped, 0u);
    EXPECT_EQ(causes.wrongSender, 0u);
    EXPECT_EQ(Stats().packetsResent, 1u) << "requested packets that arrived";

    assembler->Reset();
    const sTcStreamCauses& cleared = assembler->Causes();
    EXPECT_EQ(cleared.late + cleared.givenUp + cleared.recovered, 0u);
}

} // namespace
