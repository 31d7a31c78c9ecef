/*
 * Checks the GVCP message builders and parsers byte by byte, without a socket or a device.
 * Builders write into the caller's buffer and return the datagram's size, with 0 meaning refusal;
 * parsers take a pointer and a length and report a bool, a count or an enum. Some tests use bytes
 * written out by hand, while the maker, loader and IP tests let a builder produce the input for
 * the matching check. The tests share no state, so their order does not matter.
 */
#include "gige/control/GvcpFormat.h"
#include "StatusTesting.h"

#include <gtest/gtest.h>

#include <vector>

using namespace gvcp;

namespace {

using Bytes = std::vector<uint8_t>;

// Copies just the bytes the builder reported, so one comparison covers size and content. A
// refusal, size 0, gives an empty vector and cannot match an expected datagram.
Bytes Built(uint32_t size, const uint8_t* buffer)
{
    return Bytes(buffer, buffer + size);
}

// Assembles an acknowledgement by hand, so the parser meets bytes that no builder produced. Each
// header field has 16 bits, high byte first, and the length is taken from the payload, so it is
// true until a test alters the datagram.
Bytes Ack(uint16_t status, uint16_t answer, uint16_t id, const Bytes& payload)
{
    Bytes datagram = {uint8_t(status >> 8),
                      uint8_t(status),
                      uint8_t(answer >> 8),
                      uint8_t(answer),
                      uint8_t(payload.size() >> 8),
                      uint8_t(payload.size()),
                      uint8_t(id >> 8),
                      uint8_t(id)};
    datagram.insert(datagram.end(), payload.begin(), payload.end());
    return datagram;
}

} // namespace

TEST(GvcpBuild, CommandsHaveTheirWireBytes)
{
    uint8_t buffer[kBufferSize];
    EXPECT_EQ(Built(BuildDiscovery(buffer, sizeof buffer, 0x1234), buffer),
              (Bytes{0x42, 0x11, 0x00, 0x02, 0x00, 0x00, 0x12, 0x34}));

    uint32_t address = 0x0A00;
    // The length field counts the payload only: one address gives 4, although the datagram has 12
    // bytes.
    EXPECT_EQ(Built(BuildReadRegisters(buffer, sizeof buffer, 0x01, 7, &address, 1), buffer),
              (Bytes{0x42, 0x01, 0x00, 0x80, 0x00, 0x04, 0x00, 0x07, 0x00, 0x00, 0x0A, 0x00}));

    uint32_t value = 2;
    EXPECT_EQ(
        Built(BuildWriteRegisters(buffer, sizeof buffer, 0x01, 8, &address, &value, 1), buffer),
        (Bytes{0x42, 0x01, 0x00, 0x82, 0x00, 0x08, 0x00, 0x08, 0, 0, 0x0A, 0, 0, 0, 0, 2}));

    EXPECT_EQ(
        Built(BuildReadMemory(buffer, sizeof buffer, 0x01, 9, 0xF000, 256), buffer),
        (Bytes{0x42, 0x01, 0x00, 0x84, 0x00, 0x08, 0x00, 0x09, 0, 0, 0xF0, 0, 0, 0, 0x01, 0x00}));

    // The last two arguments are widened to 32 bits, so 0x10203 becomes 00 01 02 03, while 0xBEEF
    // takes two bytes.
    EXPECT_EQ(
        Built(BuildPacketResend(buffer, sizeof buffer, 3, 0, 0xBEEF, 0x10203, 0x10205), buffer),
        (Bytes{0x42, 0x00, 0x00, 0x40, 0x00, 0x0C, 0x00, 0x03, 0,    0,
               0xBE, 0xEF, 0,    0x01, 0x02, 0x03, 0,    0x01, 0x02, 0x05}));

    Mac mac{0x0254, 0x43112233};
    uint32_t size =
        BuildMakerCommand(buffer, sizeof buffer, 0x01, kMakerCmd, 5, mac, 17, nullptr, 0);
    // The 16 payload bytes are a 4-byte tag, two zero bytes, the MAC as 16 plus 32 bits, and the
    // argument 17 as a 32-bit word. A null data pointer with length 0 adds nothing after them.
    EXPECT_EQ(Built(size, buffer),
              (Bytes{0x42, 0x01, 0x88, 0x03, 0x00, 0x10, 0x00, 0x05, 0x54, 0x43, 0x53, 0x54,
                     0,    0,    0x02, 0x54, 0x43, 0x11, 0x22, 0x33, 0,    0,    0,    17}));

    EXPECT_EQ(Built(BuildEventAck(buffer, sizeof buffer, 0x0102), buffer),
              (Bytes{0x00, 0x00, 0x00, 0xC1, 0x00, 0x00, 0x01, 0x02}));
}

TEST(GvcpBuild, LimitsAreRefused)
{
    uint8_t buffer[kBufferSize];
    uint32_t addresses[kMaxReadRegisters + 1] = {};
    uint32_t values[kMaxReadRegisters + 1] = {};
    // An empty request is refused just like an oversized one. The largest read is 8 + 135 * 4 =
    // 548 bytes.
    EXPECT_EQ(BuildReadRegisters(buffer, sizeof buffer, 1, 1, addresses, 0), 0u);
    EXPECT_EQ(BuildReadRegisters(buffer, sizeof buffer, 1, 1, addresses, kMaxReadRegisters), 548u);
    EXPECT_EQ(BuildReadRegisters(buffer, sizeof buffer, 1, 1, addresses, kMaxReadRegisters + 1),
              0u);
    EXPECT_EQ(BuildWriteRegisters(buffer, sizeof buffer, 1, 1, addresses, values, 68), 0u);
    // This command would take only 16 bytes itself, so the refusal concerns the count asked for,
    // not buffer space.
    EXPECT_EQ(BuildReadMemory(buffer, sizeof buffer, 1, 1, 0, 533), 0u);
    uint8_t data[533] = {};
    // Header, 4-byte address and 532 data bytes make 544. One more would still fit where 548 bytes
    // fitted above, so the refusal below is a limit on the data.
    EXPECT_EQ(BuildWriteMemory(buffer, sizeof buffer, 1, 1, 0, data, 532), 544u);
    EXPECT_EQ(BuildWriteMemory(buffer, sizeof buffer, 1, 1, 0, data, 533), 0u);
    EXPECT_EQ(BuildDiscovery(buffer, 7, 1), 0u); // does not fit
}

TEST(GvcpParse, AckHeaderLengthMustAccountForTheDatagram)
{
    Bytes answer = Ack(0, kReadRegAck, 9, {0, 0, 0, 2});
    AckHeader header;
    ASSERT_TRUE(ParseAckHeader(answer.data(), static_cast<uint32_t>(answer.size()), header));
    EXPECT_EQ(header.answer, kReadRegAck);
    EXPECT_EQ(header.ackId, 9);
    // The header claims 4 payload bytes, so exactly 12 must arrive: 11 are too few here, 13 too
    // many below.
    EXPECT_FALSE(ParseAckHeader(answer.data(), static_cast<uint32_t>(answer.size()) - 1, header));
    answer.push_back(0); // one byte more than the length says
    EXPECT_FALSE(ParseAckHeader(answer.data(), static_cast<uint32_t>(answer.size()), header));
    EXPECT_FALSE(ParseAckHeader(answer.data(), 7, header));
}

TEST(GvcpParse, RegisterAndMemoryAnswers)
{
    Bytes values = {0, 0, 0, 1, 0xDE, 0xAD, 0xBE, 0xEF, 9};
    uint32_t out[4] = {};
    EXPECT_EQ(ParseReadRegisters(values.data(), 9, out, 4), 2u);
    EXPECT_EQ(out[1], 0xDEADBEEFu);
    EXPECT_EQ(ParseReadRegisters(values.data(), 8, out, 1), 1u); // never past capacity

    Bytes index = {0, 0, 0, 3};
    // The result is the smaller of the index in the answer and the number of registers asked for.
    EXPECT_EQ(ParseWriteRegisters(index.data(), 4, 3), 3u);
    EXPECT_EQ(ParseWriteRegisters(index.data(), 4, 1), 1u);
    EXPECT_EQ(ParseWriteRegisters(index.data(), 4, 5), 3u);
    // Index 256 has a zero low byte, so reading that byte alone would give 0 instead of the
    // clamped 5.
    Bytes bigIndex = {0, 0, 0x01, 0x00};
    EXPECT_EQ(ParseWriteRegisters(bigIndex.data(), 4, 5), 5u);

    Bytes memory = {0, 0, 0xF0, 0, 'a', 'b'};
    uint32_t address = 0;
    const uint8_t* data = nullptr;
    uint32_t dataLength = 0;
    ASSERT_TRUE(ParseReadMemory(memory.data(), 6, address, data, dataLength));
    EXPECT_EQ(address, 0xF000u);
    EXPECT_EQ(dataLength, 2u);
    EXPECT_EQ(data[1], 'b');
    EXPECT_FALSE(ParseReadMemory(memory.data(), 3, address, data, dataLength));
}

TEST(GvcpParse, EventsAreCappedAt33Entries)
{
    // One entry more than the cap. ParseEvents is given no capacity, so it has to stop at 33 by
    // itself even when the length offers a 34th.
    Bytes payload(34 * kEventEntrySize, 0);
    payload[2] = 0x90;
    payload[3] = 0x01; // event id of the first entry
    payload[7] = 5;    // its block id
    payload[11] = 1;   // timestamp upper word 1
    payload[15] = 2;   // lower word 2
    EventEntry entries[kMaxEventEntries];
    EXPECT_EQ(ParseEvents(payload.data(), 528, entries), 33u);
    EXPECT_EQ(ParseEvents(payload.data(), static_cast<uint32_t>(payload.size()), entries), 33u);
    EXPECT_EQ(entries[0].eventId, 0x9001);
    EXPECT_EQ(entries[0].blockId, 5);
    EXPECT_EQ(entries[0].timestamp, (uint64_t{1} << 32) | 2);
    EXPECT_EQ(ParseEvents(payload.data(), 15, entries), 0u);
}

TEST(GvcpParse, DiscoveryAnswerTextsAreTerminated)
{
    // With 'x' everywhere, the text fields hold no zero byte, so their terminator cannot come from
    // the payload.
    Bytes payload(kDiscoveryAnswerSize, 'x');
    payload[10] = 0x02;
    payload[11] = 0x54;
    payload[12] = 0x43;
    payload[13] = 0x00;
    payload[14] = 0x00;
    payload[15] = 0x07;
    DiscoveryInfo info;
    ASSERT_TRUE(ParseDiscovery(payload.data(), kDiscoveryAnswerSize, info));
    // The MAC reads 0x0254, 0x43000007: the prefix is 02 54 43 and the unique id is what follows
    // it.
    EXPECT_TRUE(HasMakerPrefix(info.mac));
    EXPECT_EQ(UniqueIdOf(info.mac), 7u);
    EXPECT_EQ(std::string(info.serial), std::string(16, 'x')); // 16 bytes, cut off
    EXPECT_EQ(std::string(info.userName), std::string(16, 'x'));
    EXPECT_FALSE(ParseDiscovery(payload.data(), kDiscoveryAnswerSize - 1, info));
    EXPECT_FALSE(HasMakerPrefix(Mac{0x0254, 0x00FFFFFF}));
    EXPECT_FALSE(HasMakerPrefix(Mac{0x0255, 0x43000000}));
}

TEST(GvcpParse, MakerAnswersCheckLengthTagAndAddress)
{
    Mac mac{0x0254, 0x43112233};
    uint8_t buffer[kBufferSize];
    uint8_t four[4] = {1, 2, 3, 4};
    uint32_t size = BuildMakerCommand(buffer, sizeof buffer, 0, kMakerAck, 1, mac, 0, four, 4);
    const uint8_t* payload = buffer + kHeaderSize;
    uint32_t length = size - kHeaderSize;
    EXPECT_EQ(CheckMakerAnswer(payload, length, mac, 4, kMakerAck), MakerAnswer::Accept);
    EXPECT_EQ(CheckMakerAnswer(payload, length, mac, 3, kMakerAck), MakerAnswer::WrongLength);
    EXPECT_EQ(CheckMakerAnswer(payload, length, Mac{0x0254, 1}, 4, kMakerAck), MakerAnswer::Ignore);
    buffer[kHeaderSize] ^= 0xFF; // tag
    EXPECT_EQ(CheckMakerAnswer(payload, length, mac, 4, kMakerAck), MakerAnswer::Ignore);
    // An empty payload has no tag or MAC to compare, and the tag in the buffer is still damaged.
    // Whether it passes depends on the answer code alone: kMakerDataAck may be empty, kMakerAck
    // may not.
    EXPECT_EQ(CheckMakerAnswer(payload, 0, mac, 0, kMakerDataAck), MakerAnswer::Accept);
    EXPECT_EQ(CheckMakerAnswer(payload, 0, mac, 0, kMakerAck), MakerAnswer::WrongLength);
}

TEST(GvcpParse, LoaderAnnouncementAndIpBlockRoundTrip)
{
    uint8_t buffer[kBufferSize];
    Mac mac{0x0254, 0x43000042};
    uint32_t size =
        BuildMakerCommand(buffer, sizeof buffer, 0x00, kLoaderAnnounce, 1, mac, 0, nullptr, 0);
    LoaderAnnouncement announcement;
    ASSERT_TRUE(ParseLoaderAnnouncement(buffer, size, announcement));
    EXPECT_EQ(announcement.mac, mac);
    EXPECT_TRUE(announcement.answersByUnicast);
    buffer[1] = 0x10;
    ASSERT_TRUE(ParseLoaderAnnouncement(buffer, size, announcement));
    EXPECT_FALSE(announcement.answersByUnicast);
    EXPECT_FALSE(ParseLoaderAnnouncement(buffer, size - 1, announcement));
    buffer[0] = 0x43;
    EXPECT_FALSE(ParseLoaderAnnouncement(buffer, size, announcement));

    IpBlock block;
    block.mac = mac;
    block.supportedModes = 7;
    block.modeFlags = 4;
    block.addresses[0] = 0x0101A8C0; // as stored: network order
    size = BuildIpConfig(buffer, sizeof buffer, 0x01, kIpConfigReadCmd, 2, block);
    EXPECT_EQ(size, 48u);
    // On a little-endian machine 0x0101A8C0 lies in memory as C0 A8 01 01; a swap to big-endian
    // would put 01 here.
    EXPECT_EQ(buffer[kHeaderSize + 16], 0xC0); // copied, not converted
    IpBlock parsed;
    ASSERT_TRUE(ParseIpBlock(buffer + kHeaderSize, 40, parsed));
    EXPECT_EQ(parsed.mac, mac);
    EXPECT_EQ(parsed.addresses[0], block.addresses[0]);
    EXPECT_FALSE(ParseIpBlock(buffer + kHeaderSize, 39, parsed));
}

TEST(GvcpStatus, MapsOntoInternalCodes)
{
    struct Case {
        uint16_t status;
        tTcStatus internal;
    };
    for (Case c : {Case{0, tTcStatus::Success}, Case{0x8001, tTcStatus::NotSupported},
                   Case{0x8003, tTcStatus::InternalFault}, Case{0x8004, tTcStatus::Forbidden},
                   Case{0x8006, tTcStatus::Forbidden}, Case{0x8007, tTcStatus::AccessDenied},
                   Case{0x800B, tTcStatus::Unplugged}, Case{0x800C, tTcStatus::NotFound},
                   Case{0x8FFF, tTcStatus::SystemFailure}})
        EXPECT_EQ(StatusToInternal(c.status), c.internal) << std::hex << c.status;
    // The id wraps from 0xFFFF to 1 and skips 0, which a plain 16-bit increment would not do.
    EXPECT_EQ(NextRequestId(0xFFFF), 1);
    EXPECT_EQ(NextRequestId(1), 2);
}
