// Datagrams no well-behaved camera sends. Buffers are of exact size, so
// AddressSanitizer reports any write outside them.
#include <gtest/gtest.h>

#include <functional>

#include "AssemblerTesting.h"

using namespace gvsptest;

namespace {

// Feeds malformed or contradictory packets straight into the assembler, without a socket, and
// checks what they do to the frame, its buffer and the statistics. The cases sit in one table
// whose rows give the sensor and buffer size, build the packets and state the expected outcome.
// For each row the loop sets up the assembler anew, queues one frame, feeds the packets and
// compares, then aborts so that the frame is back before it goes out of scope.
tBytes Filled(size_t size, uint8_t value)
{
    return tBytes(size, value);
}

// Cuts only its own copy. A leader cut to 8 + 31 bytes keeps the header but loses the last byte of
// the y offset, which ends at payload byte 32.
tBytes Truncated(tBytes packet, size_t size)
{
    packet.resize(size);
    return packet;
}

struct sHostileCase {
    const char* name;
    uint32_t sensorWidth;
    uint32_t sensorHeight;
    uint32_t bufferSize;
    // A function, so the packets are built only when the row runs; the leaders some rows capture
    // by reference outlive the table.
    std::function<std::vector<tBytes>()> packets;
    uint32_t status;        // kNotFinished: not handed back
    uint32_t imageSize;     // when handed back
    uint32_t pendingLeft;   // frames never bound
    uint32_t received;      // statistics word 0
    uint32_t erroneous;     // statistics word 2
    uint32_t untouchedFrom; // buffer bytes from here on are never written
};

class HostileStream : public AssemblerBench {};

TEST_F(HostileStream, NothingOutsideTheRulesReachesMemoryOrTakesAFrame)
{
    constexpr uint32_t kAll = kImageBytes;
    constexpr uint32_t kPackets = kTrailerId + 1;
    // The image size this describes does not even fit in 64 bits. Its row gives no sensor size, so
    // the buffer check has to refuse it.
    sLeader huge;
    huge.width = 0xFFFFFFFF;
    huge.height = 0xFFFFFFFF;
    huge.pixelFormat = 0x02300018; // six bytes per pixel
    // 1000 bytes make 15 full packets and a last one of 40.
    sLeader line;
    line.width = 1000;
    line.height = 1;
    // Small enough for the buffer, but its columns 1280 and 1281 lie outside a sensor whose
    // columns end at 1279.
    sLeader beyondSensor;
    beyondSensor.width = 2;
    beyondSensor.height = 2;
    beyondSensor.offsetX = 1280;

    const sHostileCase cases[] = {
        {"block id 0 is never assembled", 1280, 1024, kAll, [] { return Image(0, kPayload); },
         kNotFinished, 0, 1, kPackets, 0, 0},
        {"an unknown packet format takes no frame", 1280, 1024, kAll,
         [] { return std::vector<tBytes>{Packet(1, 9, 0, LeaderPayload({}))}; }, kNotFinished, 0, 1,
         1, 1, 0},
        {"a packet with a status is only counted", 1280, 1024, kAll,
         [] { return std::vector<tBytes>{Packet(1, kLeader, 0, LeaderPayload({}), 0x8001)}; },
         kNotFinished, 0, 1, 1, 0, 0},
        {"a datagram shorter than a header is not counted", 1280, 1024, kAll,
         [] { return std::vector<tBytes>{Truncated(Leader(1), 7)}; }, kNotFinished, 0, 1, 0, 0, 0},
        {"a truncated leader is erroneous and sets no geometry", 1280, 1024, kAll,
         [] { return std::vector<tBytes>{Truncated(Leader(1), 8 + 31)}; }, kNotFinished, 0, 0, 1, 1,
         0},
        {"a trailer with packet id 0 is erroneous", 1280, 1024, kAll,
         [] { return std::vector<tBytes>{Packet(1, kTrailer, 0)}; }, kNotFinished, 0, 0, 1, 1, 0},
        {"a data packet with id 0 is erroneous", 1280, 1024, kAll,
         [] { return std::vector<tBytes>{Packet(1, kData, 0, Filled(8, 1))}; }, kNotFinished, 0, 0,
         1, 1, 0},
        {"geometry beyond the sensor is erroneous", 1280, 1024, kAll,
         [&] { return std::vector<tBytes>{Leader(1, beyondSensor)}; }, kNotFinished, 0, 0, 1, 1, 0},
        {"huge geometry does not fit any buffer", 0, 0, kAll,
         [&] { return std::vector<tBytes>{Leader(1, huge)}; }, TcErrBufferTooSmall, 0, 0, 1, 1, 0},
        {"a payload longer than a packet's share copies only that share", 1280, 1024, kAll,
         [] {
             return std::vector<tBytes>{Leader(1), Packet(1, kData, 1, Filled(kPayload + 100, 1))};
         },
         kNotFinished, 0, 0, 2, 0, kPayload},
        {"a packet just past the buffer writes nothing", 1280, 1024, kAll,
         [] {
             // Id 17 would start at 16 * 64 = 1024, exactly the buffer's end. The trailer moves to
             // id 18, and the frame still completes.
             std::vector<tBytes> packets = Image(1, kPayload);
             packets.pop_back();
             packets.push_back(Packet(1, kData, kTrailerId, Filled(kPayload, 1)));
             packets.push_back(Trailer(1, kTrailerId + 1));
             return packets;
         },
         0, kAll, 0, kPackets + 1, 0, kAll},
        {"a packet far past the buffer writes nothing", 1280, 1024, kAll,
         [] {
             // The id puts the data at 16777214 * 64, about 1 GiB in, and opens a gap too large to
             // ask for, so the frame is given up.
             return std::vector<tBytes>{Leader(1), Packet(1, kData, 0xFFFFFF, Filled(kPayload, 1))};
         },
         TcErrDataMissing, 0, 0, 2, 0, 0},
        {"a padded last packet copies only what fits the buffer", 1000, 1, 1000,
         [&] {
             std::vector<tBytes> packets = Image(1, kPayload, line);
             // The data packet before the trailer grows from 40 to 64 payload bytes; copying all
             // of them would write 24 bytes past the buffer.
             tBytes& last = packets[packets.size() - 2];
             last.resize(8 + kPayload, 0x77);
             return packets;
         },
         0, 1000, 0, 1000 / kPayload + 3, 0, 1000},
    };
    for (const sHostileCase& c : cases) {
        SCOPED_TRACE(c.name);
        Make(true, c.sensorWidth, c.sensorHeight);
        TestFrame frame(c.bufferSize);
        Queue(frame);
        Feed(c.packets());

        EXPECT_EQ(frame.frame.Status, c.status);
        if (c.status != kNotFinished) {
            EXPECT_EQ(TakeDone(), &frame.frame);
            EXPECT_EQ(frame.frame.ImageSize, c.imageSize);
        }
        EXPECT_EQ(pending.Count(), c.pendingLeft);
        EXPECT_EQ(Stats().packetsReceived, c.received);
        EXPECT_EQ(Stats().packetsErroneous, c.erroneous);
        // Where untouchedFrom equals the buffer size this checks nothing, and AddressSanitizer
        // alone watches for writes past the end.
        for (uint32_t i = c.untouchedFrom; i < c.bufferSize; ++i)
            ASSERT_EQ(frame.buffer[i], kUntouched) << "byte " << i;
        // Whatever happened, the frame comes back on an abort.
        assembler->AbortAll();
        // Empties the done queue, so that no pointer to this row's frame is left for the next one.
        while (TakeDone()) {
        }
        EXPECT_EQ(pending.Count(), 0u);
    }
}

} // namespace
