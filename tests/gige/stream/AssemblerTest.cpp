// The packet rules: synthetic streams fed to the assembler one datagram at a
// time, with the 100 ms scans called by hand.
#include "gige/stream/Assembler.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <future>
#include <string>

#include "AssemblerTesting.h"
#include "core/Trace.h"

using namespace gvsptest;
using namespace std::chrono_literals;

namespace {

// Statistics words 1 to 7: missed, erroneous, requested, resent, dropped,
// completed, recovered.
using tWords = std::array<uint32_t, 7>;

// The order has to match tWords, because the expected values are written by position.
// packetsReceived and frameInterval are left out, so a test that cares about them checks them
// separately.
tWords Words(const sTcStreamStats& stats)
{
    return {stats.packetsMissed,  stats.packetsErroneous, stats.packetsRequested,
            stats.packetsResent,  stats.framesDropped,    stats.framesCompleted,
            stats.framesRecovered};
}

// The pattern depends on the block id as well as the offset, so the caller passes the id the image
// was sent with. Nothing checks size against the buffer; it must not exceed the size the TestFrame
// was made with.
bool HoldsImage(const TestFrame& frame, uint16_t block, size_t size)
{
    for (size_t i = 0; i < size; ++i)
        if (frame.buffer[i] != ImageByte(block, i))
            return false;
    return true;
}

// SetUp gives each test a new assembler with resends on. Make replaces just the assembler: the
// queues, the sink and the clock live as long as the fixture, so a test that calls Make in a loop
// has to empty the queues and clear the recorded requests itself.
class Assembler : public AssemblerBench {};

TEST_F(Assembler, CompleteImageFillsTheFrameAndItsRecord)
{
    TestFrame frame(kImageBytes);
    // A slot other than the default 0 shows that the number travels with the frame from the
    // pending queue to the done queue.
    Queue(frame, 7);
    sLeader leader;
    // More than 32 bits long, so that both halves are tested: 0x123456789 splits into TimestampHi
    // 0x1 and TimestampLo 0x23456789.
    leader.timestamp = 0x0000000123456789;
    leader.offsetX = 8;
    leader.offsetY = 4;
    Feed(Image(42, kPayload, leader));

    sTcFrame* finished = nullptr;
    uint32_t slot = 0;
    // Popped directly instead of through TakeDone, which throws the slot away. The false means do
    // not wait, so a missing frame fails the test instead of hanging it.
    ASSERT_EQ(done.Pop(finished, slot, false).Code(), 0u);
    EXPECT_EQ(finished, &frame.frame);
    EXPECT_EQ(slot, 7u);
    EXPECT_EQ(frame.frame.Status, 0u);
    EXPECT_EQ(frame.frame.ImageSize, kImageBytes);
    EXPECT_EQ(frame.frame.AncillarySize, 0u);
    EXPECT_EQ(frame.frame.Width, 32u);
    EXPECT_EQ(frame.frame.Height, 32u);
    EXPECT_EQ(frame.frame.RegionX, 8u);
    EXPECT_EQ(frame.frame.RegionY, 4u);
    EXPECT_EQ(frame.frame.Format, TcFmtMono8);
    EXPECT_EQ(frame.frame.FrameCount, 42u);
    EXPECT_EQ(frame.frame.TimestampHi, 0x1u);
    EXPECT_EQ(frame.frame.TimestampLo, 0x23456789u);
    EXPECT_TRUE(HoldsImage(frame, 42, kImageBytes));
    // Packet ids start at 0 with the leader: 1024 bytes at 64 per packet make data packets 1 to 16
    // and trailer 17, so 18 packets in all.
    EXPECT_EQ(Stats().packetsReceived, kTrailerId + 1);
    EXPECT_EQ(Words(Stats()), (tWords{0, 0, 0, 0, 0, 1, 0}));
    EXPECT_TRUE(sink.requests.empty());
}

// One image (block 1: leader 0, data 1..16, trailer 17) arriving in the
// given order.
struct sArrivalCase {
    const char* name;
    bool resend;
    // Ids that do not appear are lost for good; ids placed after the trailer stand for packets
    // that were resent.
    std::vector<uint32_t> order;
    uint32_t status; // kNotFinished: the frame was never taken
    // The ranges expected at the sink, as block, first id and last id, with both ends included.
    std::vector<sRequest> requests;
    tWords words;
};

TEST_F(Assembler, ArrivalOrdersDecideTheFrame)
{
    const uint32_t t = kTrailerId;
    // Ids includes both ends. In the second case 0, 1 and 11 to 17 arrive first, so 2 to 10 are
    // missing: one request {1, 2, 10}, nine packets requested and nine resent, one frame completed
    // and recovered. The frame must stay open after its trailer for that. With 2 to 12 missing the
    // gap is eleven, one above the budget of ten, so nothing is requested and the eleven count as
    // missed.
    const sArrivalCase cases[] = {
        {"one lost data packet is asked for once and recovered",
         true,
         Join({Ids(0, 2), Ids(4, t), {3}}),
         0,
         {{1, 3, 3}},
         {0, 0, 1, 1, 0, 1, 1}},
        {"nine lost in one gap are asked for as one range",
         true,
         Join({Ids(0, 1), Ids(11, t), Ids(2, 10)}),
         0,
         {{1, 2, 10}},
         {0, 0, 9, 9, 0, 1, 1}},
        {"ten lost in one gap, the least budget, are asked for and recovered",
         true,
         Join({Ids(0, 1), Ids(12, t), Ids(2, 11)}),
         0,
         {{1, 2, 11}},
         {0, 0, 10, 10, 0, 1, 1}},
        {"eleven lost in one gap give the frame up",
         true,
         Join({Ids(0, 1), Ids(13, t)}),
         16,
         {},
         {11, 0, 0, 0, 1, 0, 0}},
        {"a neighbour that overtook a packet costs no request",
         true,
         Join({Ids(0, 4), {6, 5}, Ids(7, t)}),
         0,
         {},
         {0, 0, 0, 0, 0, 1, 0}},
        {"twelve lost in one gap give the frame up",
         true,
         Join({Ids(0, 1), Ids(14, t)}),
         16,
         {},
         {12, 0, 0, 0, 1, 0, 0}},
        {"a lost leader is asked for and recovered",
         true,
         Join({Ids(1, t), {0}}),
         0,
         {{1, 0, 0}},
         {0, 0, 1, 1, 0, 1, 1}},
        {"without resends a gap gives the frame up at once",
         false,
         Join({Ids(0, 1), Ids(3, t)}),
         16,
         {},
         {1, 0, 0, 0, 1, 0, 0}},
        {"without resends a lost leader drops the block",
         false,
         Ids(1, t),
         kNotFinished,
         {},
         {0, 0, 0, 0, 1, 0, 0}},
    };
    for (const sArrivalCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new assembler starts with zero statistics and no memory of block 1, which all the
        // cases use again.
        Make(c.resend);
        sink.requests.clear();
        TestFrame frame(kImageBytes);
        Queue(frame);
        Feed(Image(1, kPayload), c.order);

        // TestFrame presets the status to kNotFinished, so finding that value here means the
        // assembler never wrote one.
        EXPECT_EQ(frame.frame.Status, c.status);
        if (c.status == kNotFinished) {
            EXPECT_EQ(pending.Count(), 1u); // still there for the next image
            sTcFrame* unused = nullptr;
            uint32_t slot = 0;
            // Take the frame back out before the iteration ends. The pending queue outlives it,
            // and the next case would otherwise be handed a pointer to a destroyed frame.
            ASSERT_EQ(pending.Pop(unused, slot, false).Code(), 0u);
        } else {
            EXPECT_EQ(TakeDone(), &frame.frame);
        }
        if (c.status == 0) {
            EXPECT_TRUE(HoldsImage(frame, 1, kImageBytes));
        }
        EXPECT_EQ(sink.requests, c.requests);
        EXPECT_EQ(Words(Stats()), c.words);
        // A frame must come back once. In the cases that give it up early, the rest of the block
        // still arrives afterwards and must not finish it again.
        EXPECT_EQ(TakeDone(), nullptr);
    }
}

TEST_F(Assembler, DuplicateDataPacketIsIgnored)
{
    for (bool resend : {true, false}) {
        SCOPED_TRACE(resend ? "resend on" : "resend off");
        Make(resend);
        TestFrame frame(kImageBytes);
        Queue(frame);
        std::vector<tBytes> image = Image(1, kPayload);
        Feed(image, Ids(0, 5));
        // Packet 5 carries image bytes 256 to 319. If the second copy were written, the 0x55 bytes
        // would make HoldsImage fail below.
        Feed(Packet(1, kData, 5, tBytes(kPayload, 0x55))); // same id, other bytes
        Feed(image, Ids(6, kTrailerId));

        ASSERT_EQ(TakeDone(), &frame.frame);
        EXPECT_EQ(frame.frame.Status, 0u);
        EXPECT_EQ(frame.frame.ImageSize, kImageBytes);
        EXPECT_TRUE(HoldsImage(frame, 1, kImageBytes));
        EXPECT_TRUE(sink.requests.empty());
    }
}

TEST_F(Assembler, ImageLargerThanTheBufferCompletesWithBufferTooSmall)
{
    // The leader announces 1280 * 1024 = 1310720 bytes at one byte per pixel, more than this
    // buffer holds.
    TestFrame frame(1000000);
    Queue(frame);
    sLeader leader;
    leader.width = 1280;
    leader.height = 1024;
    Feed(Leader(1, leader));
    Feed(Packet(1, kData, 1, tBytes(kPayload, 1)));

    // No trailer was fed: the leader alone is enough to finish the frame.
    ASSERT_EQ(TakeDone(), &frame.frame);
    EXPECT_EQ(frame.frame.Status, TcErrBufferTooSmall);
    EXPECT_EQ(frame.frame.ImageSize, 0u);
    EXPECT_EQ(frame.buffer[0], kUntouched); // later packets of the block are ignored
    EXPECT_EQ(Stats().packetsErroneous, 1u);
}

// Trace sink that copies the text into the vector passed as context. The vector must stay alive
// until the sink is removed.
void KeepLine(const char* line, void* context)
{
    static_cast<std::vector<std::string>*>(context)->push_back(line);
}

// A refused leader hands the frame back at once, with the geometry it was
// queued with: a frame that announced the leader's would invite a reader
// past its buffer, or show an unknown format as some other.
TEST_F(Assembler, AFrameKeepsItsQueuedGeometryWhenTheLeaderIsRefused)
{
    // The first case needs 64 * 64 = 4096 bytes and the buffer has 1024. The other two would fit
    // at 32 * 32, so their pixel format is the one reason left to refuse them.
    struct sCase {
        const char* what;
        uint32_t width, height, pixelFormat;
        uint32_t status;
        const char* traced; // a line holding this, or nullptr for none
    } cases[] = {
        {"larger than the buffer", 64, 64, kMono8, TcErrBufferTooSmall, nullptr},
        {"unknown pixel format", 32, 32, 0x01080099, TcErrInvalidSetup, "0x01080099"},
        {"no pixel format", 32, 32, 0, TcErrInvalidSetup, "0x00000000"},
    };
    // The assembler is shared by all the cases, so each leader needs a block id of its own to
    // count as a new image.
    uint16_t block = 1;
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.what);
        TestFrame frame(kImageBytes);
        // Values that differ from what the leader announces, so that any field copied from it
        // shows up in the checks.
        frame.frame.Width = 7;
        frame.frame.Height = 5;
        frame.frame.RegionX = 3;
        frame.frame.Format = TcFmtRgb48;
        Queue(frame);
        sLeader leader;
        leader.width = c.width;
        leader.height = c.height;
        leader.offsetX = 1;
        leader.pixelFormat = c.pixelFormat;
        std::vector<std::string> lines;
        TcSetTraceSink(&KeepLine, &lines);
        Feed(Leader(block, leader));
        // The sink holds a pointer to lines, which is destroyed at the end of this iteration.
        TcSetTraceSink(nullptr, nullptr);
        Feed(Packet(block, kData, 1, tBytes(kPayload, 1)));

        ASSERT_EQ(TakeDone(), &frame.frame);
        EXPECT_EQ(frame.frame.Status, c.status);
        EXPECT_EQ(frame.frame.ImageSize, 0u);
        EXPECT_EQ(frame.frame.Width, 7u);
        EXPECT_EQ(frame.frame.Height, 5u);
        EXPECT_EQ(frame.frame.RegionX, 3u);
        EXPECT_EQ(frame.frame.Format, TcFmtRgb48);
        EXPECT_EQ(frame.buffer[0], kUntouched); // later packets of the block are ignored
        ASSERT_EQ(lines.size(), c.traced ? 1u : 0u);
        if (c.traced) {
            EXPECT_NE(lines[0].find(c.traced), std::string::npos) << lines[0];
        }
        ++block;
    }
    // One error per refused leader, three in all; the data packets that followed them add none.
    EXPECT_EQ(Stats().packetsErroneous, std::size(cases));

    // The stream goes on with the next image.
    TestFrame next(kImageBytes);
    Queue(next);
    Feed(Image(block, kPayload));
    ASSERT_EQ(TakeDone(), &next.frame);
    EXPECT_EQ(next.frame.Status, 0u);
    EXPECT_EQ(next.frame.Format, TcFmtMono8);
    EXPECT_EQ(next.frame.Width, 32u);
}

// The stream is complete but for packet 17. Ten scans pass before the frame goes, about a second
// at 100 ms each, and it ends as TcErrDataMissing although all 1024 bytes are in. Resends are on,
// yet the fifth idle scan asks for nothing when just the trailer is missing.
TEST_F(Assembler, LostTrailerIsNotAskedForAndTheFrameGoesOnTheNinthIdleScan)
{
    TestFrame frame(kImageBytes);
    Queue(frame);
    Feed(Image(1, kPayload), Ids(0, kTrailerId - 1));

    Scans(1); // saw packets: only forgets them
    Scans(8); // idle 1..8
    EXPECT_EQ(TakeDone(), nullptr);
    Scans(1);
    ASSERT_EQ(TakeDone(), &frame.frame);
    EXPECT_EQ(frame.frame.Status, TcErrDataMissing);
    EXPECT_EQ(frame.frame.ImageSize, kImageBytes);
    EXPECT_TRUE(sink.requests.empty());
}

TEST_F(Assembler, StalledTailIsAskedForOnTheFifthIdleScanAndCompletesWhenResent)
{
    TestFrame frame(kImageBytes);
    Queue(frame);
    std::vector<tBytes> image = Image(1, kPayload);
    Feed(image, Ids(0, 8));

    Scans(5); // the first only forgets the packets
    EXPECT_TRUE(sink.requests.empty());
    // The sixth scan in all, and the fifth that found no new packets.
    Scans(1);
    // Nothing after packet 8 has arrived to reveal a gap, so the end of the range comes from the
    // image size: 1024 / 64 + 1 = 17. Here the trailer is asked for, together with the eight data
    // packets before it.
    EXPECT_EQ(sink.requests, (std::vector<sRequest>{{1, 9, kTrailerId}}));
    Scans(1); // asked once only
    EXPECT_EQ(sink.requests.size(), 1u);

    // The resent tail comes in order.
    Feed(image, Ids(9, kTrailerId));
    ASSERT_EQ(TakeDone(), &frame.frame);
    EXPECT_EQ(frame.frame.Status, 0u);
    EXPECT_TRUE(HoldsImage(frame, 1, kImageBytes));
    EXPECT_EQ(Words(Stats()), (tWords{0, 0, 9, 9, 0, 1, 1}));
}

TEST_F(Assembler, ATrailerBeforeTheImageIsInEndsTheFrameShortAndSaysSo)
{
    TestFrame frame(kImageBytes);
    Queue(frame);
    std::vector<std::string> lines;
    TcSetTraceSink(&KeepLine, &lines);
    Feed(Image(1, kPayload), Ids(0, 5));
    Feed(Trailer(1, 6)); // in sequence, so nothing counts as missing
    TcSetTraceSink(nullptr, nullptr);

    ASSERT_EQ(TakeDone(), &frame.frame);
    EXPECT_EQ(frame.frame.Status, TcErrDataMissing);
    // Five data packets of 64 bytes make 320, the first number in the traced line; the second is
    // the 1024 bytes of the whole image.
    EXPECT_EQ(frame.frame.ImageSize, 5 * kPayload);
    EXPECT_EQ(Words(Stats()), (tWords{0, 1, 0, 0, 1, 0, 0}));
    // The whole text is compared, line end included, and there must be exactly one line.
    EXPECT_EQ(lines,
              (std::vector<std::string>{"Tc<T> got more or less than expected! 320 > 1024\n"}));
}

TEST_F(Assembler, ImagesWithoutAPendingFrameAreNeitherCollectedNorCounted)
{
    Feed(Image(1, kPayload));
    Feed(Image(2, kPayload));
    EXPECT_EQ(Stats().packetsReceived, 2 * (kTrailerId + 1));
    // Not even framesDropped moves: a block that finds no frame waiting differs from one that was
    // given up.
    EXPECT_EQ(Words(Stats()), (tWords{0, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(sink.requests.empty());

    // Queued after two images went by, the frame takes the next one to start, block 3.
    TestFrame frame(kImageBytes);
    Queue(frame);
    Feed(Image(3, kPayload));
    ASSERT_EQ(TakeDone(), &frame.frame);
    EXPECT_EQ(frame.frame.FrameCount, 3u);
    EXPECT_EQ(frame.frame.Status, 0u);
}

TEST_F(Assembler, AbortHandsEveryFrameBackCancelled)
{
    TestFrame filling(kImageBytes), waiting(kImageBytes), last(kImageBytes);
    Queue(filling, 1);
    Queue(waiting, 2);
    Queue(last, 3);
    std::vector<tBytes> image = Image(1, kPayload);
    Feed(image, Ids(0, 3));

    assembler->AbortAll();
    // The order matters: first the frame being filled, then the waiting ones as they were queued.
    EXPECT_EQ(TakeDone(), &filling.frame);
    EXPECT_EQ(TakeDone(), &waiting.frame);
    EXPECT_EQ(TakeDone(), &last.frame);
    EXPECT_EQ(filling.frame.Status, TcErrCancelled);
    // Ids 0 to 3 are the leader and three data packets, so the frame reports the 192 bytes that
    // arrived before the abort.
    EXPECT_EQ(filling.frame.ImageSize, 3 * kPayload);
    for (TestFrame* frame : {&waiting, &last}) {
        EXPECT_EQ(frame->frame.Status, TcErrCancelled);
        EXPECT_EQ(frame->frame.ImageSize, 0u);
    }
    EXPECT_EQ(pending.Count(), 0u);

    // The rest of the aborted block finds no frame.
    Feed(image, Ids(4, kTrailerId));
    EXPECT_EQ(TakeDone(), nullptr);
}

TEST_F(Assembler, AbortWithNoFrameAnywhereWakesASleepingNextDone)
{
    // Pop with true sleeps until something arrives, so it needs a thread of its own while this one
    // aborts.
    auto waiter = std::async(std::launch::async, [this] {
        sTcFrame* frame = nullptr;
        uint32_t slot = 0;
        return done.Pop(frame, slot, true);
    });
    // The wake reaches only a Pop that already sleeps: repeat until it does.
    auto deadline = std::chrono::steady_clock::now() + 30s;
    while (waiter.wait_for(5ms) != std::future_status::ready &&
           std::chrono::steady_clock::now() < deadline)
        assembler->AbortAll();
    ASSERT_EQ(waiter.wait_for(0s), std::future_status::ready);
    // The sleeper gets Empty and no frame, which tells a wake by abort from a finished frame.
    EXPECT_EQ(waiter.get().Code(), tTcStatus::Empty.Code());

    // Nothing is kept for a later Pop that would otherwise wait for a frame.
    TestFrame frame(kImageBytes);
    Queue(frame);
    // This abort moves the frame from pending to done, so the waiting Pop below returns with it at
    // once. A wake left over from the loop above would give Empty instead.
    assembler->AbortAll();
    sTcFrame* taken = nullptr;
    uint32_t slot = 0;
    EXPECT_EQ(done.Pop(taken, slot, true).Code(), 0u);
    EXPECT_EQ(taken, &frame.frame);
}

// Two leaders and the interval expected between them. The times are in ticks of the given
// frequency.
struct sIntervalCase {
    const char* name;
    uint64_t frequency;
    uint16_t firstBlock;
    uint64_t firstTime;
    uint16_t secondBlock;
    uint64_t secondTime;
    float milliseconds;
};

// The interval is the time between leaders divided by the number of blocks between them. From
// block 1 to 3, 2000000 ticks at 100 MHz are 20 ms, shared by two blocks: 10 ms. From 65535 to 1
// is one block, as id 0 is not used. With frequency 0 a difference of 3 gives 3000 ms, as if a
// tick were a second.
TEST_F(Assembler, FrameIntervalComesFromTheLeaders)
{
    const sIntervalCase cases[] = {
        {"consecutive blocks at 100 MHz", 100000000, 1, 5000, 2, 1005000, 10.0f},
        {"a block skipped is shared out", 100000000, 1, 0, 3, 2000000, 10.0f},
        {"across the wrap of the block id", 100000000, 65535, 0, 1, 1000000, 10.0f},
        {"an unknown frequency counts milliseconds", 0, 1, 0, 2, 3, 3000.0f},
    };
    for (const sIntervalCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Forgets the leaders of the case before; otherwise the first leader here would already
        // yield an interval. The frequency is set afterwards because it belongs to the new
        // assembler.
        Make();
        assembler->SetTimestampFrequency(c.frequency);
        TestFrame first(kImageBytes), second(kImageBytes);
        Queue(first);
        // The first block is still open when the second leader arrives, so that one needs a frame
        // of its own.
        Queue(second);
        sLeader leader;
        leader.timestamp = c.firstTime;
        Feed(Leader(c.firstBlock, leader));
        EXPECT_EQ(Stats().frameInterval, 0.0f);
        leader.timestamp = c.secondTime;
        Feed(Leader(c.secondBlock, leader));
        EXPECT_FLOAT_EQ(Stats().frameInterval, c.milliseconds);
        // Neither block is ever completed. Both frames have to leave the assembler and the done
        // queue before they go out of scope.
        assembler->AbortAll();
        while (TakeDone()) {
        }
    }
}

TEST_F(Assembler, PredecessorsAreFoundAcrossTheWrapOfTheBlockId)
{
    TestFrame before(kImageBytes), after(kImageBytes);
    Queue(before);
    Queue(after);
    // All image bytes of block 65534 but not its trailer: whole, yet open.
    Feed(Image(65534, kPayload), Ids(0, kTrailerId - 1));
    EXPECT_EQ(TakeDone(), nullptr);

    // Blocks 65535 and 1 are lost; 2 comes three blocks after 65534.
    Feed(Leader(2));
    // Being overtaken completes a whole image with status 0, whereas one left waiting for its
    // trailer by idle scans ends as TcErrDataMissing.
    ASSERT_EQ(TakeDone(), &before.frame); // completed as overtaken, no scan needed
    EXPECT_EQ(before.frame.Status, 0u);
    EXPECT_EQ(before.frame.FrameCount, 65534u);
    EXPECT_TRUE(HoldsImage(before, 65534, kImageBytes));

    Feed(Image(2, kPayload), Ids(1, kTrailerId));
    ASSERT_EQ(TakeDone(), &after.frame);
    EXPECT_EQ(after.frame.Status, 0u);
    EXPECT_EQ(after.frame.FrameCount, 2u);
    EXPECT_EQ(Stats().framesCompleted, 2u);
}

TEST_F(Assembler, AnOvertakenBlockWithoutItsLeaderIsNeverComplete)
{
    TestFrame headless(kImageBytes), next(kImageBytes);
    Queue(headless);
    Queue(next);
    Feed(Packet(1, kData, 1)); // leader lost; nothing arrived, nothing expected
    Feed(Leader(2));
    // Zero bytes received equals zero expected, so a comparison of sizes alone would pass this
    // block as complete. It has to stay open until the scans end it.
    EXPECT_EQ(TakeDone(), nullptr);
    EXPECT_EQ(Stats().framesCompleted, 0u);

    Scans(2); // an overtaken block goes at the second scan after it was overtaken
    ASSERT_EQ(TakeDone(), &headless.frame);
    EXPECT_EQ(headless.frame.Status, TcErrDataMissing);
    EXPECT_EQ(headless.frame.ImageSize, 0u);
}

TEST_F(Assembler, PacketsOfAnOlderBlockNeverGiveUpTheCurrentFrame)
{
    // The spare shows whether an older block takes a frame: it must still be pending after those
    // packets.
    TestFrame current(kImageBytes), spare(kImageBytes);
    Queue(current);
    Queue(spare);
    // Blocks 30, 5 and 65530 all leave 5 when divided by 25, so they meet in one tracker. Going
    // back from 30 across the wrap, 65530 is 35 blocks older, although its number is larger.
    std::vector<tBytes> image = Image(30, kPayload); // tracker 5
    Feed(image, Ids(0, 8));

    Feed(Leader(5)); // 25 blocks older, same tracker
    Feed(Packet(5, kData, 3, tBytes(kPayload, 0x55)));
    Feed(Image(65530, kPayload));   // older across the wrap, same tracker
    EXPECT_EQ(pending.Count(), 1u); // the spare frame was not taken
    EXPECT_EQ(TakeDone(), nullptr);

    // The current block carries on from packet 9 as if nothing had come between; a stray 0x55 byte
    // from block 5 would show in HoldsImage.
    Feed(image, Ids(9, kTrailerId));
    ASSERT_EQ(TakeDone(), &current.frame);
    EXPECT_EQ(current.frame.Status, 0u);
    EXPECT_TRUE(HoldsImage(current, 30, kImageBytes));
}

} // namespace
