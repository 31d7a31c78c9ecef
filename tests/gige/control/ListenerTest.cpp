// The message-channel listener against scripted cameras on the loopback
// network: what it acknowledges and what it hands on, for well-formed
// packets and for those no well-behaved camera sends.
#include "gige/control/Listener.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "ScriptedDevice.h"
#include "StatusTesting.h"

namespace {

using namespace std::chrono_literals;

// Records what the listener hands on, one inner vector per OnEvents call, so tests can check
// packet boundaries as well as records. The listener runs on its own thread while the test reads,
// hence the mutex.
struct EventLog : pTcGigEEventObserver {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::vector<sTcCameraEvent>> packets;

    void OnEvents(const sTcCameraEvent* records, uint32_t count) override
    {
        std::lock_guard guard(mutex);
        packets.emplace_back(records, records + count);
        changed.notify_all();
    }

    // Waits (generously: only a hang fails) until a packet whose first
    // record has this id was handed on; returns everything handed on.
    std::vector<std::vector<sTcCameraEvent>> Until(uint32_t lastId)
    {
        std::unique_lock lock(mutex);
        // Only the newest packet is examined, so the awaited one must be the last sent. A timeout
        // is not reported: the caller gets whatever is there and has to check it. The result is a
        // copy made under the lock.
        changed.wait_for(lock, 10s, [&] {
            return !packets.empty() && !packets.back().empty() && packets.back()[0].Id == lastId;
        });
        return packets;
    }
};

struct Entry {
    uint16_t eventId;
    uint16_t blockId;
    uint64_t timestamp;
};

// Each entry becomes four 32-bit words, 16 bytes in all, with the upper half of the timestamp
// before the lower.
tBytes EventPayload(const std::vector<Entry>& entries)
{
    tBytes payload;
    for (const Entry& e : entries)
        for (uint8_t byte : ScriptedDevice::Words(
                 {e.eventId, e.blockId, uint32_t(e.timestamp >> 32), uint32_t(e.timestamp)}))
            payload.push_back(byte);
    return payload;
}

// A device command as a camera builds it; length is the header's claim.
tBytes Command(uint8_t flags, uint16_t command, uint16_t requestId, const tBytes& payload,
               uint32_t length)
{
    // The claimed length is written without comparing it to the payload, so a case can announce
    // more or less than it sends.
    tBytes datagram = {0x42,
                       flags,
                       uint8_t(command >> 8),
                       uint8_t(command),
                       uint8_t(length >> 8),
                       uint8_t(length),
                       uint8_t(requestId >> 8),
                       uint8_t(requestId)};
    for (uint8_t byte : payload)
        datagram.push_back(byte);
    return datagram;
}

tBytes Command(uint8_t flags, uint16_t command, uint16_t requestId, const tBytes& payload)
{
    return Command(flags, command, requestId, payload, uint32_t(payload.size()));
}

// Gives each entry its own values: index 2 gets id 40002, block id 3 and timestamp words 2 and 14.
// For the counts used here the ids stay below kSentinelEvent, 48879, so no case can be taken for
// the sentinel.
std::vector<Entry> Numbered(uint32_t count)
{
    std::vector<Entry> entries;
    for (uint32_t i = 0; i < count; ++i)
        entries.push_back({uint16_t(40000 + i), uint16_t(i + 1), (uint64_t{i} << 32) | (i * 7)});
    return entries;
}

constexpr uint16_t kSentinelId = 0x7777;
constexpr uint16_t kSentinelEvent = 0xBEEF;

class Listener : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(listener.Status(), 0u);
        ASSERT_EQ(listener.Start(), 0u);
        ASSERT_EQ(listener.WaitStarted(2000), 0u);
        // The port is read only after the listener has reported that it started.
        to = ScriptedDevice::Loopback(listener.LocalPort());
    }

    // Sends the case's datagram, then a well-formed acknowledged packet from
    // the camera: once that one is through, everything before it is too.
    void SendThenSentinel(ScriptedDevice& sender, const tBytes& datagram)
    {
        sender.Send(to, datagram);
        camera.Send(to, Command(0x01, gvcp::kEventCmd, kSentinelId,
                                EventPayload({{kSentinelEvent, 0, 0}})));
        packets = log.Until(kSentinelEvent);
        // Until may come back empty after a timeout, and pop_back on an empty vector is undefined.
        ASSERT_FALSE(packets.empty());
        packets.pop_back();
        const tBytes sentinelAck = ScriptedDevice::Ack(0, gvcp::kEventAck, kSentinelId);
        auto until = std::chrono::steady_clock::now() + 10s;
        // The hand-over to the log and the acknowledgement are separate events, so the latter may
        // not have reached the camera yet. Poll until it is the last one received.
        while ((acks = camera.Received()).empty() || acks.back() != sentinelAck) {
            ASSERT_LT(std::chrono::steady_clock::now(), until) << "the sentinel was not answered";
            std::this_thread::sleep_for(5ms);
        }
        acks.pop_back();
        // Anything the listener sent the stranger is queued before this.
        camera.Send(stranger.Address(), probe);
        ASSERT_TRUE(stranger.WaitForCount(1, 10000));
    }

    // The camera sends from the address the listener is built with, the stranger from another
    // loopback address, so the same bytes can be tried from both.
    ScriptedDevice camera{0, "127.0.0.1"};
    ScriptedDevice stranger{0, "127.0.0.2"};
    // Declared before the listener and therefore destroyed after it, because the listener is given
    // a pointer to this log.
    EventLog log;
    cTcGigEListener listener{nullptr, INADDR_LOOPBACK, &log};
    sockaddr_in to{};
    std::vector<std::vector<sTcCameraEvent>> packets; // before the sentinel
    std::vector<tBytes> acks;                         // before the sentinel's
    const tBytes probe{0x50, 0x52, 0x4F, 0x42};
};

} // namespace

TEST_F(Listener, ThreeEntriesAreAcknowledgedWithTheRequestIdAndHandedOnAsRecords)
{
    // The second timestamp has only its upper half set, which would expose swapped or truncated
    // words; block id 0xFFFF would expose sign extension.
    SendThenSentinel(camera, Command(0x01, gvcp::kEventCmd, 0x1234,
                                     EventPayload({{40000, 5, 0x0000000100000002},
                                                   {40001, 0, 0xFFFFFFFF00000000},
                                                   {40002, 0xFFFF, 7}})));
    ASSERT_EQ(acks.size(), 1u);
    EXPECT_EQ(acks[0], ScriptedDevice::Ack(0, gvcp::kEventAck, 0x1234));
    ASSERT_EQ(packets.size(), 1u);
    ASSERT_EQ(packets[0].size(), 3u);
    const sTcCameraEvent& first = packets[0][0];
    EXPECT_EQ(first.Id, 40000u);
    EXPECT_EQ(first.TimeHigh, 1u);
    EXPECT_EQ(first.TimeLow, 2u);
    EXPECT_EQ(first.Words[0], 5u);
    // The OR is zero only if all four fields are, so what an event does not fill must be cleared.
    EXPECT_EQ(first.Words[1] | first.Words[2] | first.Words[3] | first.Spare, 0u);
    EXPECT_EQ(packets[0][1].TimeHigh, 0xFFFFFFFFu);
    EXPECT_EQ(packets[0][2].Words[0], 0xFFFFu);
}

// The kernel's socket filter drops another host's packets: none of them
// wakes the thread.
TEST_F(Listener, AFloodFromAnotherHostNeverReachesTheThread)
{
    for (uint16_t id = 1; id <= 100; ++id)
        stranger.Send(to, Command(0x01, gvcp::kEventCmd, id, EventPayload(Numbered(3))));
    SendThenSentinel(camera, Command(0x01, gvcp::kEventCmd, 0x4242, EventPayload(Numbered(1))));
    EXPECT_EQ(packets.size(), 1u);
    // A single delivered packet would also fit a thread that woke and discarded the flood itself;
    // the zero count rules that out.
    EXPECT_EQ(listener.ForeignDatagrams(), 0u);
    EXPECT_EQ(stranger.Received(), std::vector<tBytes>{probe}); // never answered
}

namespace {

struct MessageCase {
    // Becomes part of the test's name, so it must be unique and valid in a GoogleTest name.
    const char* name;
    bool fromStranger;
    tBytes datagram;
    size_t acks;                   // acknowledgements sent back to the camera
    uint16_t ackId;                // the first one's id
    std::vector<size_t> delivered; // records per packet handed on
};

std::vector<MessageCase> MessageCases()
{
    tBytes full = EventPayload(Numbered(33));
    tBytes padded = full;
    padded.resize(540, 0xAA); // a full buffer: 33 entries and 12 bytes more
    tBytes three = EventPayload(Numbered(3));
    // The header's claim of 592 bytes is true here; only the size, beyond the 548 bytes of a full
    // buffer, causes the drop.
    tBytes overlong = EventPayload(Numbered(37)); // 600 bytes on the wire
    // Valid except for its first byte, so only the key can be the reason for dropping it.
    tBytes wrongKey = Command(0x01, gvcp::kEventCmd, 9, three);
    wrongKey[0] = 0x43;
    // Three entries are 48 bytes. A claim of 32 covers two of them, which are acknowledged and
    // delivered; claims of 64 or 528 exceed what arrived and drop the packet without an
    // acknowledgement. Event data is the one case acknowledged but not delivered, the cleared flag
    // the one delivered but not acknowledged.
    return {
        {"ThirtyThreeEntries", false, Command(0x01, gvcp::kEventCmd, 2, full), 1, 2, {33}},
        {"FullBufferReadsThirtyThree",
         false,
         Command(0x01, gvcp::kEventCmd, 3, padded),
         1,
         3,
         {33}},
        {"NoAckFlagIsDeliveredUnacknowledged",
         false,
         Command(0x00, gvcp::kEventCmd, 4, three),
         0,
         0,
         {3}},
        {"TrailingBytesBeyondTheLengthAreIgnored",
         false,
         Command(0x01, gvcp::kEventCmd, 5, three, 32),
         1,
         5,
         {2}},
        {"EventDataIsAcknowledgedNotDelivered",
         false,
         Command(0x01, gvcp::kEventDataCmd, 6, tBytes(64, 0x11)),
         1,
         6,
         {}},
        {"LengthClaimingMoreThanArrivedIsDropped",
         false,
         Command(0x01, gvcp::kEventCmd, 7, three, 64),
         0,
         0,
         {}},
        {"LengthClaimingThirtyThreeOfThreeIsDropped",
         false,
         Command(0x01, gvcp::kEventCmd, 8, three, 528),
         0,
         0,
         {}},
        {"DatagramLongerThanTheBufferIsDropped",
         false,
         Command(0x01, gvcp::kEventCmd, 10, overlong),
         0,
         0,
         {}},
        {"WrongKeyIsDropped", false, wrongKey, 0, 0, {}},
        {"NoEntryAtAllIsDropped", false, Command(0x01, gvcp::kEventCmd, 13, {}), 0, 0, {}},
        {"LessThanOneEntryIsDropped",
         false,
         Command(0x01, gvcp::kEventCmd, 14, tBytes(15, 0x11)),
         0,
         0,
         {}},
        {"ShorterThanAHeaderIsDropped", false, tBytes{0x42, 0x01, 0x00, 0xC0}, 0, 0, {}},
        {"OtherCommandsAreIgnored", false, Command(0x01, gvcp::kReadRegCmd, 11, three), 0, 0, {}},
        {"AnotherSenderIsNeitherAnsweredNorBelieved",
         true,
         Command(0x01, gvcp::kEventCmd, 12, three),
         0,
         0,
         {}},
    };
}

// Each case gets a fresh fixture with its own listener, sockets and log, so nothing carries over
// from the case before.
class ListenerMessages : public Listener, public ::testing::WithParamInterface<MessageCase> {};

} // namespace

TEST_P(ListenerMessages, AcknowledgesAndDeliversOnlyWhatTheCameraSentWhole)
{
    const MessageCase& c = GetParam();
    SendThenSentinel(c.fromStranger ? stranger : camera, c.datagram);
    ASSERT_EQ(acks.size(), c.acks);
    if (c.acks == 1) {
        // Event data is answered with kEventAck too, so the request id is what ties the answer to
        // its packet.
        EXPECT_EQ(acks[0], ScriptedDevice::Ack(0, gvcp::kEventAck, c.ackId));
    }
    // Comparing the list of sizes checks both how many packets were handed on and how many records
    // each one held.
    std::vector<size_t> delivered;
    for (const auto& packet : packets)
        delivered.push_back(packet.size());
    EXPECT_EQ(delivered, c.delivered);
    EXPECT_EQ(stranger.Received(), std::vector<tBytes>{probe}); // never answered
}

INSTANTIATE_TEST_SUITE_P(Cases, ListenerMessages, ::testing::ValuesIn(MessageCases()),
                         [](const auto& param) { return std::string(param.param.name); });
