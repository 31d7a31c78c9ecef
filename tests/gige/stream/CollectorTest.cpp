// The collector thread over a real UDP socket: a veth link whose far end,
// in a namespace of its own, holds the camera's address and a stranger's.
#include "gige/stream/Collector.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <future>
#include <thread>

#include "AssemblerTesting.h"
#include "StatusTesting.h"
#include "core/Trace.h"
#include "support/PrivateNetwork.h"

using namespace gvsptest;
using namespace std::chrono_literals;

namespace {

// Drives a real stream collector from both ends. The fixture builds a veth link, opens two sender
// sockets in the far namespace and creates a collector on the near side; a typical test then
// queues frames, sends encoded packets and waits for the frames to come back. Datagrams pass
// through the kernel to the collector's own thread, so tests wait on its counters or its finished
// frames before they judge a result. Frames can be queued before that thread starts, but it reads
// datagrams only once it runs. The two buffer tests use a second collector, made on a thread
// without a capability.
constexpr uint8_t kHostMac[kTcMacSize] = {0x02, 0x54, 0x64, 0x00, 0x00, 0x01};
constexpr uint8_t kFarMac[kTcMacSize] = {0x02, 0x54, 0x64, 0x00, 0x00, 0x02};
constexpr uint32_t kPacketSize = 100; // 64 image bytes per data packet
// 100 less the 20-byte IP, 8-byte UDP and 8-byte stream headers leaves 64. A 1024-byte image thus
// takes 16 data packets, ids 1 to 16, and 18 datagrams with leader and trailer.
constexpr uint32_t kPayload = 64;
constexpr uint32_t kImageBytes = 32 * 32;

uint32_t Ip(const char* text)
{
    in_addr address{};
    inet_pton(AF_INET, text, &address);
    return ntohl(address.s_addr);
}

// A UDP socket made inside the far namespace, bound to one of its addresses.
class FarSender {
public:
    FarSender(tctest::cTestNamespace& far, const char* address)
    {
        // A socket stays in the namespace it was created in, so only this call has to run inside;
        // binding and sending then work from the test's own thread.
        EXPECT_EQ(far.Inside([&] { fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0); }), "");
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(Ip(address));
        EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
        // Multicast leaves from the sender's own address too.
        EXPECT_EQ(
            setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &local.sin_addr, sizeof local.sin_addr), 0);
    }
    ~FarSender() { close(fd); }
    // Two copies would close the same descriptor twice.
    FarSender(const FarSender&) = delete;
    FarSender& operator=(const FarSender&) = delete;

    // Sends one datagram per packet, in order, to a port given in host byte order. A failed send
    // ends only this helper: the test is marked as failed but carries on after the call.
    void Send(uint16_t port, const std::vector<tBytes>& packets, const char* to = "10.79.1.1")
    {
        sockaddr_in destination{};
        destination.sin_family = AF_INET;
        destination.sin_addr.s_addr = htonl(Ip(to));
        destination.sin_port = htons(port);
        for (const tBytes& packet : packets)
            ASSERT_EQ(sendto(fd, packet.data(), packet.size(), 0,
                             reinterpret_cast<sockaddr*>(&destination), sizeof destination),
                      static_cast<ssize_t>(packet.size()));
    }

private:
    int fd = -1;
};

class Collector : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tctest::InPrivateNetwork());
        ASSERT_EQ(far.Error(), "");
        tctest::sTestLinkEnd hostEnd{"tcsnear0", {}, "10.79.1.1/24"};
        // No address yet: an interface loses its addresses when it moves to another namespace, so
        // the far end is configured after the move.
        tctest::sTestLinkEnd farEnd{"tcsfar0", {}, ""};
        memcpy(hostEnd.mac, kHostMac, kTcMacSize);
        memcpy(farEnd.mac, kFarMac, kTcMacSize);
        ASSERT_EQ(tctest::AddVethPair(hostEnd, farEnd), "");
        // Set before a later step can fail, since TearDown runs even after a fatal failure here
        // and must then remove the link.
        linked = true;
        ASSERT_EQ(far.Adopt("tcsfar0"), "");
        farEnd.cidr = "10.79.1.2/24";
        ASSERT_EQ(far.Configure(farEnd), "");
        // The stranger shares the camera's interface, so its datagrams differ in source address
        // but not in MAC address or path.
        ASSERT_EQ(far.RunIp({"addr", "add", "10.79.1.3/24", "dev", "tcsfar0"}), "");
        camera = std::make_unique<FarSender>(far, "10.79.1.2");
        stranger = std::make_unique<FarSender>(far, "10.79.1.3");

        memcpy(config.adapterMac, kHostMac, kTcMacSize);
        config.cameraAddress = Ip("10.79.1.2");
        config.packetSize = kPacketSize;
        config.resend = true;
        config.sensorWidth = 1280;
        config.sensorHeight = 1024;
        collector = std::make_unique<cTcGigECollector>(config, sink);
        ASSERT_EQ(collector->Status(), 0u);
        // The port is open from construction on, so the kernel queues datagrams even before Start.
        ASSERT_NE(collector->LocalPort(), 0);
    }

    void TearDown() override
    {
        // The collector goes first, while the link and the sink it was built on still exist.
        collector.reset();
        camera.reset();
        stranger.reset();
        // Removing one end of a veth pair removes its peer too, so the far end needs no call of
        // its own.
        if (linked) {
            EXPECT_EQ(tctest::DeleteLink("tcsnear0"), "");
        }
    }

    void StartCollector()
    {
        ASSERT_EQ(collector->Start(), 0u);
        ASSERT_EQ(collector->WaitStarted(2000), 0u);
    }

    // The next finished frame; nullptr when none comes within 20 s (the
    // wait is then released so that the test can end).
    static sTcFrame* NextDone(cTcGigECollector& from)
    {
        // The collector's NextDone takes no time limit, so it runs on a helper thread and the
        // limit is put on the future instead.
        auto next = std::async(std::launch::async, [&from] {
            sTcFrame* frame = nullptr;
            uint32_t slot = 0;
            return from.NextDone(frame, slot).Ok() ? frame : nullptr;
        });
        if (next.wait_for(20s) == std::future_status::ready)
            return next.get();
        ADD_FAILURE() << "no frame came back";
        // The future's destructor waits for the helper thread, so the blocked call has to end
        // before this returns. A frame that the abort brings back is not passed on; the caller
        // gets nullptr.
        while (next.wait_for(10ms) != std::future_status::ready)
            from.AbortAll().Ignore();
        return nullptr;
    }
    sTcFrame* NextDone() { return NextDone(*collector); }

    // Waits (up to 20 s) until the collector has taken this many datagrams.
    bool AwaitReceived(uint32_t count)
    {
        auto deadline = std::chrono::steady_clock::now() + 20s;
        sTcStreamStats stats;
        do {
            collector->GetStats(stats);
            // The count runs from the collector's creation or last Reset, so a caller has to
            // include datagrams from earlier steps.
            if (stats.packetsReceived >= count)
                return true;
            std::this_thread::sleep_for(2ms);
        } while (std::chrono::steady_clock::now() < deadline);
        return false;
    }

    tctest::cTestNamespace far;
    bool linked = false;
    // Kept after SetUp so that the buffer tests can change the packet size and build a second
    // collector from it.
    sTcCollectorConfig config;
    RecordingSink sink;
    std::unique_ptr<FarSender> camera;
    std::unique_ptr<FarSender> stranger;
    std::unique_ptr<cTcGigECollector> collector;
};

TEST_F(Collector, FillsAFrameFromTheCameraAndIgnoresOtherSenders)
{
    TestFrame frame(kImageBytes);
    ASSERT_EQ(collector->Queue(&frame.frame, 4), 0u);
    StartCollector();

    std::vector<tBytes> image = Image(8, kPayload);
    // The stranger sends a complete image first. Were it accepted, it would take the only queued
    // frame, and the bytes would be those of block 7.
    stranger->Send(collector->LocalPort(), Image(7, kPayload));
    camera->Send(collector->LocalPort(), image);

    ASSERT_EQ(NextDone(), &frame.frame);
    EXPECT_EQ(frame.frame.Status, 0u);
    // The frame takes its number from the block id.
    EXPECT_EQ(frame.frame.FrameCount, 8u);
    EXPECT_EQ(frame.frame.ImageSize, kImageBytes);
    for (uint32_t i = 0; i < kImageBytes; ++i)
        ASSERT_EQ(frame.buffer[i], ImageByte(8, i)) << "byte " << i;
    sTcStreamStats stats;
    collector->GetStats(stats);
    EXPECT_EQ(stats.packetsReceived, image.size()); // the stranger's never got in
    EXPECT_EQ(stats.framesCompleted, 1u);
}

// The kernel's socket filter drops another host's flood: none of it wakes
// the thread, on the first port or after a port change, and the camera's
// frames still complete.
TEST_F(Collector, AFloodFromAnotherHostNeverReachesTheThread)
{
    StartCollector();
    uint16_t block = 1;
    // Port 0 stands for the port the collector opened with; the second round moves the stream
    // while the thread runs.
    for (uint16_t port : {uint16_t{0}, uint16_t{50126}}) {
        if (port != 0) {
            ASSERT_EQ(collector->ChangePort(port), 0u);
        }
        TestFrame frame(kImageBytes);
        ASSERT_EQ(collector->Queue(&frame.frame, block), 0u);
        // Twenty images are 360 datagrams. They carry the same block id and bytes as the camera's,
        // so the frame's content could not show a leak; the counts below do.
        for (int round = 0; round < 20; ++round)
            stranger->Send(collector->LocalPort(), Image(block, kPayload));
        camera->Send(collector->LocalPort(), Image(block, kPayload));
        ASSERT_EQ(NextDone(), &frame.frame);
        EXPECT_EQ(frame.frame.Status, 0u);
        ++block;
    }
    EXPECT_EQ(collector->ForeignDatagrams(), 0u);
    sTcStreamStats stats;
    collector->GetStats(stats);
    // Both frames are counted: a port change does not clear the statistics.
    EXPECT_EQ(stats.framesCompleted, 2u);
}

TEST_F(Collector, ChangePortMovesTheStreamWhetherOrNotTheThreadRuns)
{
    ASSERT_EQ(collector->ChangePort(50124), 0u); // no thread yet: done directly
    EXPECT_EQ(collector->LocalPort(), 50124);
    StartCollector();
    // The call returns only after the move, so LocalPort gives the new port at once.
    ASSERT_EQ(collector->ChangePort(50125), 0u);
    EXPECT_EQ(collector->LocalPort(), 50125);

    TestFrame frame(kImageBytes);
    ASSERT_EQ(collector->Queue(&frame.frame, 0), 0u);
    camera->Send(50125, Image(3, kPayload));
    ASSERT_EQ(NextDone(), &frame.frame);
    EXPECT_EQ(frame.frame.Status, 0u);
    EXPECT_EQ(frame.frame.FrameCount, 3u);
}

TEST_F(Collector, StoppingHandsEveryFrameBackCancelled)
{
    // Frames are bound in the order they were queued, so block 1 goes to filling while waiting
    // never receives a packet.
    TestFrame filling(kImageBytes), waiting(kImageBytes);
    ASSERT_EQ(collector->Queue(&filling.frame, 0), 0u);
    ASSERT_EQ(collector->Queue(&waiting.frame, 1), 0u);
    StartCollector();
    std::vector<tBytes> image = Image(1, kPayload);
    image.resize(4); // the leader and three data packets
    camera->Send(collector->LocalPort(), image);
    // Without this wait the stop could overtake the datagrams, and the frame would come back with
    // fewer bytes than asserted.
    ASSERT_TRUE(AwaitReceived(4));

    collector->StopAndWait();
    // Frames can still be fetched after the stop.
    ASSERT_EQ(NextDone(), &filling.frame);
    ASSERT_EQ(NextDone(), &waiting.frame);
    EXPECT_EQ(filling.frame.Status, TcErrCancelled);
    // A cancelled frame reports what had arrived: three packets of 64 bytes, 192 in all.
    EXPECT_EQ(filling.frame.ImageSize, 3 * kPayload);
    EXPECT_EQ(waiting.frame.Status, TcErrCancelled);
    EXPECT_EQ(waiting.frame.ImageSize, 0u);

    // Stopped, an abort is done at once.
    TestFrame late(kImageBytes);
    ASSERT_EQ(collector->Queue(&late.frame, 2), 0u);
    ASSERT_EQ(collector->AbortAll(), 0u);
    ASSERT_EQ(NextDone(), &late.frame);
    EXPECT_EQ(late.frame.Status, TcErrCancelled);
}

TEST_F(Collector, AbortWhileStreamingHandsBackFramesAndTheNextImageIsCollected)
{
    TestFrame filling(kImageBytes), next(kImageBytes);
    ASSERT_EQ(collector->Queue(&filling.frame, 0), 0u);
    StartCollector();
    std::vector<tBytes> image = Image(1, kPayload);
    // Ids 0 to 3; ids 4 to 17 are held back until after the abort.
    camera->Send(collector->LocalPort(), {image.begin(), image.begin() + 4});
    ASSERT_TRUE(AwaitReceived(4));

    ASSERT_EQ(collector->AbortAll(), 0u);
    ASSERT_EQ(NextDone(), &filling.frame);
    EXPECT_EQ(filling.frame.Status, TcErrCancelled);
    EXPECT_EQ(filling.frame.ImageSize, 3 * kPayload);

    // Queued before the rest of block 1 is sent, so those 14 packets meet a free frame and must
    // still not claim it.
    ASSERT_EQ(collector->Queue(&next.frame, 1), 0u);
    camera->Send(collector->LocalPort(), {image.begin() + 4, image.end()}); // ignored: aborted
    camera->Send(collector->LocalPort(), Image(2, kPayload));
    ASSERT_EQ(NextDone(), &next.frame);
    EXPECT_EQ(next.frame.Status, 0u);
    EXPECT_EQ(next.frame.FrameCount, 2u);
}

TEST_F(Collector, ScansGiveUpAStalledFrameThoughStrayDatagramsKeepWakingTheThread)
{
    TestFrame frame(kImageBytes);
    ASSERT_EQ(collector->Queue(&frame.frame, 0), 0u);
    StartCollector();
    std::vector<tBytes> image = Image(1, kPayload);
    image.pop_back(); // the trailer never comes
    camera->Send(collector->LocalPort(), image);
    // All 17 packets have to be in, so that the trailer is the one thing missing.
    ASSERT_TRUE(AwaitReceived(static_cast<uint32_t>(image.size())));

    // A stranger's datagrams wake the thread far more often than every
    // 100 ms; they must not put the scans off.
    std::atomic<bool> done{false};
    std::thread noise([&] {
        while (!done) {
            stranger->Send(collector->LocalPort(), {Leader(2)});
            std::this_thread::sleep_for(10ms);
        }
    });
    // Only stored here: a failed ASSERT would leave the test with the noise thread still joinable,
    // and destroying such a std::thread ends the program. The check follows the join.
    sTcFrame* finished = NextDone();
    done = true;
    noise.join();
    ASSERT_EQ(finished, &frame.frame);
    // All 1024 bytes are in, yet without its trailer the frame does not count as complete.
    EXPECT_EQ(frame.frame.Status, TcErrDataMissing);
    EXPECT_EQ(frame.frame.ImageSize, kImageBytes);
    EXPECT_TRUE(sink.requests.empty()); // a trailer alone is not asked for
}

TEST_F(Collector, AMulticastStreamArrivesOnceTheGroupIsJoined)
{
    TestFrame frame(kImageBytes);
    ASSERT_EQ(collector->Queue(&frame.frame, 0), 0u);
    StartCollector();
    ASSERT_EQ(collector->JoinGroup(Ip("239.255.0.1")), 0u);
    ASSERT_EQ(collector->ChangePort(50126), 0u); // the membership moves along
    // The datagrams go to the group but still carry the camera's own source address, which is what
    // the collector tells senders apart by.
    camera->Send(50126, Image(9, kPayload), "239.255.0.1");
    ASSERT_EQ(NextDone(), &frame.frame);
    EXPECT_EQ(frame.frame.Status, 0u);
    EXPECT_EQ(frame.frame.FrameCount, 9u);
    EXPECT_EQ(collector->LeaveGroup(), 0u);
}

// The session calls in under its camera's lock; checked builds abort on a
// lock taken out of order, so running the calls proves their order.
TEST_F(Collector, EveryCallKeepsTheLockOrderUnderTheCameraLock)
{
    cTcLocker cameraLock({"camera", eTcLockLevel::Camera});
    // Held to the end of the test, so the collector's thread has to serve the port change and the
    // abort below without this lock; if it needed it, both sides would wait.
    cTcLockGuard guard(cameraLock);
    TestFrame frame(kImageBytes);
    sTcStreamStats stats;
    // The main calls are made twice, because a port change or an abort is done directly while no
    // thread runs and by the thread once it does.
    ASSERT_EQ(collector->Queue(&frame.frame, 0), 0u);
    ASSERT_EQ(collector->AbortAll(), 0u); // no thread: done here
    ASSERT_EQ(NextDone(), &frame.frame);
    ASSERT_EQ(collector->ChangePort(50127), 0u);
    ASSERT_EQ(collector->SetPacketSize(1500), 0u);
    collector->SetTimestampFrequency(100000000);
    collector->Reset();
    collector->GetStats(stats);

    StartCollector();
    // The frame was handed back above, so it may be queued again.
    ASSERT_EQ(collector->Queue(&frame.frame, 0), 0u);
    ASSERT_EQ(collector->ChangePort(50128), 0u); // through the thread
    ASSERT_EQ(collector->AbortAll(), 0u);
    ASSERT_EQ(NextDone(), &frame.frame);
    collector->GetStats(stats);
    collector->StopAndWait();
}

TEST_F(Collector, ResetAndANewPacketSizeApplyToTheNextRun)
{
    TestFrame first(kImageBytes), second(kImageBytes);
    ASSERT_EQ(collector->Queue(&first.frame, 0), 0u);
    StartCollector();
    camera->Send(collector->LocalPort(), Image(1, kPayload));
    ASSERT_EQ(NextDone(), &first.frame);
    EXPECT_EQ(collector->SetPacketSize(200), TcErrBadSequence); // not while it runs
    collector->StopAndWait();

    // The first run left 18 packets and one frame in the counts; without the reset they would be
    // part of the totals at the end.
    collector->Reset();
    sTcStreamStats stats;
    collector->GetStats(stats);
    EXPECT_EQ(stats.packetsReceived, 0u);
    EXPECT_EQ(stats.framesCompleted, 0u);
    ASSERT_EQ(collector->SetPacketSize(200), 0u); // 164 image bytes per packet

    ASSERT_EQ(collector->Queue(&second.frame, 1), 0u);
    StartCollector();
    // 1024 bytes in shares of 164 make six full packets and one of 40 bytes, so nine datagrams
    // with leader and trailer.
    std::vector<tBytes> image = Image(2, 164);
    camera->Send(collector->LocalPort(), image);
    ASSERT_EQ(NextDone(), &second.frame);
    EXPECT_EQ(second.frame.Status, 0u);
    for (uint32_t i = 0; i < kImageBytes; ++i)
        ASSERT_EQ(second.buffer[i], ImageByte(2, i)) << "byte " << i;
    collector->GetStats(stats);
    EXPECT_EQ(stats.packetsReceived, image.size());
    EXPECT_EQ(stats.framesCompleted, 1u);
}

// A trace sink whose context points to the int that counts matching lines; other lines are
// ignored.
void CountCapped(const char* line, void* context)
{
    if (strstr(line, "socket buffer capped"))
        ++*static_cast<int*>(context);
}

// Capabilities belong to a thread: this one may no longer pass the system's
// socket buffer limit, whoever runs the test.
bool DropNetAdmin()
{
    // Version 3 of the interface spreads the capabilities over two 32-bit words, hence the array
    // of two; pid 0 means the calling thread.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (syscall(SYS_capget, &header, data) != 0)
        return false;
    // Clears one bit in the sets just read, so the other capabilities stay as they were. The
    // effective set is the one the kernel checks.
    data[CAP_NET_ADMIN / 32].effective &= ~(1u << (CAP_NET_ADMIN % 32));
    return syscall(SYS_capset, &header, data) == 0;
}

// The largest receive buffer, in bytes, that a socket may ask for without the capability, or 0
// when the file cannot be read.
uint32_t SystemLimit()
{
    uint32_t limit = 0;
    FILE* file = fopen("/proc/sys/net/core/rmem_max", "r");
    if (file) {
        if (fscanf(file, "%u", &limit) != 1)
            limit = 0;
        fclose(file);
    }
    return limit;
}

TEST_F(Collector, ASocketBufferTheSystemCapsIsTracedOnceAndTheStreamStillFlows)
{
    // 512 receive buffers of this size ask for more than the system allows.
    uint32_t limit = SystemLimit();
    ASSERT_NE(limit, 0u);
    // With a limit of 212992 this is 416 + 1000 = 1416, and 512 times 1416 is 724992. The extra
    // 1000 keeps the request above the limit although the division rounds down.
    uint32_t packetSize = limit / 512 + 1000;

    int lines = 0;
    std::unique_ptr<cTcGigECollector> capped;
    TcSetTraceSink(&CountCapped, &lines);
    // The capability is dropped on this short-lived thread only; the test's own thread keeps it
    // for TearDown, which still has to delete the link.
    std::thread([&] {
        ASSERT_TRUE(DropNetAdmin());
        config.packetSize = packetSize;
        capped = std::make_unique<cTcGigECollector>(config, sink);
        ASSERT_EQ(capped->Status(), 0u);
        // Asks for a larger buffer still, which is capped again but must not add a second line.
        ASSERT_EQ(capped->SetPacketSize(packetSize + 1), 0u);
    }).join();
    // Taken out before lines goes out of scope, as the sink was given its address.
    TcSetTraceSink(nullptr, nullptr);
    // An ASSERT inside the lambda ends only the lambda, so the test checks for itself that the
    // collector exists.
    ASSERT_TRUE(capped);
    EXPECT_EQ(lines, 1);

    ASSERT_EQ(capped->SetPacketSize(1500), 0u);
    TestFrame frame(kImageBytes);
    ASSERT_EQ(capped->Queue(&frame.frame, 0), 0u);
    ASSERT_EQ(capped->Start(), 0u);
    ASSERT_EQ(capped->WaitStarted(2000), 0u);
    // With 1464 bytes to a packet the whole image fits in one data packet, so the stream is three
    // datagrams.
    camera->Send(capped->LocalPort(), Image(5, 1464));
    ASSERT_EQ(NextDone(*capped), &frame.frame);
    EXPECT_EQ(frame.frame.Status, 0u);
}

// Datagrams that arrive while the thread is away, more than a buffer the
// system caps can hold: the ones it dropped are counted as the host's.
TEST_F(Collector, DatagramsTheHostDroppedForAFullSocketBufferAreCounted)
{
    std::unique_ptr<cTcGigECollector> capped;
    std::thread([&] {
        ASSERT_TRUE(DropNetAdmin());
        config.packetSize = 1500;
        capped = std::make_unique<cTcGigECollector>(config, sink);
    }).join();
    ASSERT_TRUE(capped);
    ASSERT_EQ(capped->Status(), 0u);
    // Each datagram takes more than its own bytes of the buffer.
    const size_t count = SystemLimit() * 2 / 1464 + 200;
    // The count uses twice the limit because Linux doubles a requested buffer size for its own
    // bookkeeping. With 212992 it is 290 + 200 = 490 datagrams, whose 717360 payload bytes alone
    // exceed the 425984 available.
    std::vector<tBytes> flood;
    for (uint32_t id = 1; id <= count; ++id)
        flood.push_back(Packet(1, kData, id, tBytes(1464, 0x5A)));
    // The thread has not started, so nothing empties the socket: the kernel queues what fits and
    // drops the rest. No frame is queued, since only the counts matter here.
    camera->Send(capped->LocalPort(), flood);

    ASSERT_EQ(capped->Start(), 0u);
    ASSERT_EQ(capped->WaitStarted(2000), 0u);
    // The count arrives with the datagrams read after the drops.
    camera->Send(capped->LocalPort(), {Packet(1, kData, 1)});
    sTcStreamCauses causes;
    auto deadline = std::chrono::steady_clock::now() + 20s;
    do {
        std::this_thread::sleep_for(2ms);
        capped->GetCauses(causes);
    } while (causes.hostDropped == 0 && std::chrono::steady_clock::now() < deadline);
    EXPECT_GT(causes.hostDropped, 0u);
    sTcStreamStats stats;
    capped->GetStats(stats);
    // Each datagram is either read or dropped, so the two counts add up to the flood and the one
    // sent after it: 491 with a limit of 212992.
    EXPECT_EQ(stats.packetsReceived + causes.hostDropped, count + 1);
}

} // namespace
