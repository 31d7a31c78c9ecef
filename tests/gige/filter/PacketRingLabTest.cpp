// The packet-ring engine through the device interface, over a veth link
// whose far end, in a namespace of its own, plays the camera (and anyone
// else on the segment). Far-end frames are written whole with a packet
// socket, so that foreign traffic can be exactly what a network carries.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "EthernetFrames.h"
#include "StatusTesting.h"
#include "gige/filter/FilterDevice.h"
#include "gige/filter/PacketRingResend.h"
#include "support/PrivateNetwork.h"

using namespace gvsptest;
using namespace ringtest;

namespace {

// Runs the packet-ring device on real frames crossing a veth pair. SetUp moves the far end into
// another namespace, opens a raw socket there through FarWire and then opens the device. A test
// configures and starts a stream, submits requests, sends images from the far end and waits for
// each request to complete. Requests find their stream by the host MAC address and stream port
// that Key writes into their first eight bytes, and answers are read from the output by offset.
constexpr uint8_t kHostMac[6] = {0x02, 0x54, 0x65, 0x00, 0x00, 0x01};
constexpr uint8_t kFarMac[6] = {0x02, 0x54, 0x65, 0x00, 0x00, 0x02};
constexpr uint8_t kOtherMac[6] = {0x02, 0x54, 0x65, 0x00, 0x00, 0x09};
constexpr uint32_t kHostIp = 0x0A4F0301;   // 10.79.3.1
constexpr uint32_t kCameraIp = 0x0A4F0302; // 10.79.3.2
constexpr uint16_t kStreamPort = 50300;
constexpr uint16_t kControlPort = 50301;
constexpr uint32_t kPacketSize = 100; // 64 image bytes per data packet
// The 100 bytes of a packet include 20 of IPv4, 8 of UDP and 8 of GVSP header, which leaves 64. An
// image of 1024 bytes thus takes 16 data packets.
constexpr uint32_t kPayload = 64;
constexpr uint32_t kImageBytes = 32 * 32;

uint32_t Word(const uint8_t* record, uint32_t offset)
{
    uint32_t value;
    memcpy(&value, record + offset, sizeof value);
    return value;
}

// Writes whole Ethernet frames onto the far end of the link.
class FarWire {
public:
    explicit FarWire(tctest::cTestNamespace& far)
    {
        EXPECT_EQ(far.Inside([&] {
            // A socket stays in the namespace it was created in, so Send can later use it from
            // outside without entering the namespace again.
            fd = socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, 0);
            index = if_nametoindex("tcrfar0");
        }),
                  "");
        EXPECT_GE(fd, 0);
        EXPECT_NE(index, 0u);
    }
    ~FarWire() { close(fd); }
    FarWire(const FarWire&) = delete;
    FarWire& operator=(const FarWire&) = delete;

    void Send(const tBytes& frame)
    {
        sockaddr_ll to{};
        to.sll_family = AF_PACKET;
        to.sll_ifindex = static_cast<int>(index);
        to.sll_halen = 6;
        // A raw packet socket sends the frame's own Ethernet header unchanged, so a frame built
        // for kOtherMac keeps that destination in spite of this address.
        memcpy(to.sll_addr, kHostMac, 6);
        ASSERT_EQ(
            sendto(fd, frame.data(), frame.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
            static_cast<ssize_t>(frame.size()));
    }

    // Each datagram as the camera sends it to the stream port, or reshaped.
    void Send(const std::vector<tBytes>& datagrams,
              const std::function<void(sFrameShape&)>& change = {})
    {
        for (const tBytes& datagram : datagrams) {
            // Made anew for each datagram, so that change always starts from the valid shape and
            // its effects do not add up.
            sFrameShape shape;
            shape.source = kCameraIp;
            shape.destination = kHostIp;
            shape.destinationPort = kStreamPort;
            if (change)
                change(shape);
            Send(EthernetFrame(kHostMac, kFarMac, shape, datagram));
        }
    }

private:
    int fd = -1;
    unsigned index = 0;
};

// The device is given the address of the record and of the buffer's bytes, so a submitted Request
// must neither move nor go away before it completes. The buffer starts as 0xEE so that unwritten
// bytes do not look like a zeroed image.
struct Request {
    explicit Request(uint32_t size = kImageBytes) : buffer(size, 0xEE) {}
    std::vector<uint8_t> buffer;
    sTcFilterRequest record;
};

class PacketRing : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tctest::InPrivateNetwork());
        ASSERT_EQ(far.Error(), "");
        tctest::sTestLinkEnd hostEnd{"tcrnear0", {}, "10.79.3.1/24"};
        tctest::sTestLinkEnd farEnd{"tcrfar0", {}, ""};
        memcpy(hostEnd.mac, kHostMac, 6);
        memcpy(farEnd.mac, kFarMac, 6);
        ASSERT_EQ(tctest::AddVethPair(hostEnd, farEnd), "");
        linked = true;
        // An interface loses its addresses when it changes namespace, so the far end is created
        // without one, moved, and only then configured.
        ASSERT_EQ(far.Adopt("tcrfar0"), "");
        farEnd.cidr = "10.79.3.2/24";
        ASSERT_EQ(far.Configure(farEnd), "");
        // Has to follow the move, because FarWire looks up tcrfar0 by name inside the far
        // namespace.
        wire = std::make_unique<FarWire>(far);
        ASSERT_EQ(TcOpenPacketRingDevice(device), 0u);
    }

    void TearDown() override
    {
        // Takes back the route that a resend test may have set, so that the sink's pointer is not
        // left behind for a later test.
        TcSetRingResendRoute(kControlPort, nullptr);
        device.reset();
        wire.reset();
        if (linked) {
            EXPECT_EQ(tctest::DeleteLink("tcrnear0"), "");
        }
    }

    static void Key(uint8_t* input, const uint8_t* mac = kHostMac, uint16_t port = kStreamPort)
    {
        memcpy(input, mac, 6);
        // The port is copied in host byte order, unlike the two IP addresses, which
        // ConfigureAndStart converts with htonl.
        memcpy(input + 6, &port, 2);
    }

    // The status word of a keyed request.
    uint32_t Keyed(uint32_t code, const uint8_t* mac = kHostMac, uint16_t port = kStreamPort)
    {
        uint8_t input[filter::kUnregisterInput] = {};
        uint8_t output[filter::kStatisticsOutput] = {};
        Key(input, mac, port);
        // The arrays serve all codes, but the device is told the size that belongs to the code;
        // unregister has its own input size and statistics its own output size.
        uint32_t size =
            code == filter::kUnregister ? filter::kUnregisterInput : filter::kKeyedInput;
        uint32_t outputSize =
            code == filter::kStatistics ? filter::kStatisticsOutput : filter::kStatusOutput;
        // Control's result only says that the call got through. What became of the request is in
        // the status word, so a refused one still gives 0 here.
        EXPECT_EQ(device->Control(code, input, size, output, outputSize), 0u);
        return Word(output, 0);
    }

    void ConfigureAndStart(bool resend = false, uint32_t packetSize = kPacketSize)
    {
        uint8_t input[filter::kConfigureInput] = {};
        uint8_t output[filter::kStatusOutput] = {};
        Key(input);
        memcpy(input + filter::kCfgCameraMac, kFarMac, 6);
        uint32_t host = htonl(kHostIp), camera = htonl(kCameraIp);
        memcpy(input + filter::kCfgHostIp, &host, 4);
        memcpy(input + filter::kCfgCameraIp, &camera, 4);
        memcpy(input + filter::kCfgStreamPort, &kStreamPort, 2);
        uint16_t control = kControlPort;
        memcpy(input + filter::kCfgControlPort, &control, 2);
        memcpy(input + filter::kCfgPacketSize, &packetSize, 4);
        input[filter::kCfgResend] = resend ? 1 : 0;
        uint32_t width = 1280, height = 1024;
        memcpy(input + filter::kCfgSensorWidth, &width, 4);
        memcpy(input + filter::kCfgSensorHeight, &height, 4);
        ASSERT_EQ(device->Control(filter::kConfigure, input, sizeof input, output, sizeof output),
                  0u);
        ASSERT_EQ(Word(output, 0), filter::kStatusSuccess);
        // Start finds the stream by the key that the configuration has just registered; for an
        // unknown key it would be refused.
        ASSERT_EQ(Keyed(filter::kStart), filter::kStatusSuccess);
    }

    void Submit(Request& request)
    {
        Key(request.record.input);
        // The image is written straight to this address, so the buffer must not be resized while
        // the request is outstanding.
        uint64_t address = reinterpret_cast<uintptr_t>(request.buffer.data());
        auto size = static_cast<uint32_t>(request.buffer.size());
        memcpy(request.record.input + filter::kQImage, &address, 8);
        memcpy(request.record.input + filter::kQImageSize, &size, 4);
        ASSERT_EQ(device->Submit(request.record), 0u);
    }

    // The completion status; the wait only keeps a hang from lasting.
    static uint32_t Completion(Request& request)
    {
        uint32_t result = 0;
        if (request.record.done.Wait(20000, &result).Failed()) {
            ADD_FAILURE() << "the request never completed";
            return 0xFFFFFFFF;
        }
        EXPECT_EQ(result, 0u);
        return Word(request.record.output, filter::kQStatus);
    }

    uint32_t Statistic(uint32_t offset)
    {
        uint8_t input[filter::kKeyedInput] = {};
        uint8_t output[filter::kStatisticsOutput] = {};
        Key(input);
        EXPECT_EQ(device->Control(filter::kStatistics, input, sizeof input, output, sizeof output),
                  0u);
        EXPECT_EQ(Word(output, 0), filter::kStatusSuccess);
        return Word(output, offset);
    }

    // Waits (up to 20 s) until the engine has taken this many datagrams.
    bool AwaitReceived(uint32_t count)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        do {
            // The engine takes frames in its own time, so the count is polled. It is read before
            // the deadline is checked, which gives at least one look.
            if (Statistic(filter::kStReceived) >= count)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        } while (std::chrono::steady_clock::now() < deadline);
        return false;
    }

    static void ExpectImage(Request& request, uint16_t block)
    {
        // The buffer is looked at only after the completion, because until then the engine may
        // still be writing into it. The assertion leaves this helper early when the frame did not
        // complete.
        ASSERT_EQ(Completion(request), filter::kFrameComplete);
        const uint8_t* out = request.record.output;
        EXPECT_EQ(Word(out, filter::kQBlockId), block);
        EXPECT_EQ(Word(out, filter::kQWidth), 32u);
        EXPECT_EQ(Word(out, filter::kQHeight), 32u);
        EXPECT_EQ(Word(out, filter::kQPixelFormat), kMono8);
        EXPECT_EQ(Word(out, filter::kQImageBytes), kImageBytes);
        // The expected byte follows from the block and the position, so the check covers where
        // each packet landed as well as whose image it was.
        for (uint32_t i = 0; i < kImageBytes; ++i)
            ASSERT_EQ(request.buffer[i], ImageByte(block, i)) << "byte " << i;
    }

    tctest::cTestNamespace far;
    bool linked = false;
    std::unique_ptr<FarWire> wire;
    std::unique_ptr<pTcFilterDevice> device;
};

TEST_F(PacketRing, FillsQueuedBuffersWithTheCamerasImagesInOrder)
{
    ConfigureAndStart();
    Request first, second;
    // Both buffers are waiting before the first image is sent, so the order of submission decides
    // that block 5 goes to first and block 6 to second.
    Submit(first);
    Submit(second);
    wire->Send(Image(5, kPayload));
    wire->Send(Image(6, kPayload));
    ExpectImage(first, 5);
    ExpectImage(second, 6);
    EXPECT_EQ(Statistic(filter::kStCompleted), 2u);
    // Counts datagrams, not images: each entry of both lists, the leaders included.
    EXPECT_EQ(Statistic(filter::kStReceived), 2 * Image(5, kPayload).size());
}

// Everything here carries a whole image of block 7 that must never land.
TEST_F(PacketRing, ForeignTrafficReachesNoFrame)
{
    ConfigureAndStart();
    Request request;
    Submit(request);
    const std::vector<tBytes> foreign = Image(7, kPayload);
    // Each change spoils one property of an otherwise valid stream frame, so that no other check
    // can stand in for the one being tried.
    const std::function<void(sFrameShape&)> changes[] = {
        [](sFrameShape& s) { s.source = kCameraIp + 1; },            // another host
        [](sFrameShape& s) { s.destinationPort = kStreamPort + 2; }, // another stream
        [](sFrameShape& s) { s.protocol = 6; },
        [](sFrameShape& s) { s.fragment = 0x2000; }, // first fragment
        [](sFrameShape& s) { s.fragment = 0x0020; }, // a later one
        [](sFrameShape& s) { s.vlanTag = true; },
    };
    for (const auto& change : changes)
        wire->Send(foreign, change);
    // Sent to another station's MAC address: not for this host at all.
    for (const tBytes& datagram : foreign) {
        // Addresses and ports are those of the real stream, so the destination MAC address is the
        // only ground for dropping these frames.
        sFrameShape shape{kCameraIp, kHostIp, 3956, kStreamPort};
        wire->Send(EthernetFrame(kOtherMac, kFarMac, shape, datagram));
    }
    const std::vector<tBytes> image = Image(8, kPayload);
    // Sent last, into the one buffer waiting: if any foreign frame had been taken, block 7 would
    // have claimed that buffer or the received count would exceed this image's datagrams.
    wire->Send(image);
    ExpectImage(request, 8);
    EXPECT_EQ(Statistic(filter::kStReceived), image.size());
    // Foreign frames do not belong to the stream, so they must not count as its errors either.
    EXPECT_EQ(Statistic(filter::kStErroneous), 0u);
}

// The missing packet is asked for through the session's route, and the
// camera answers it.
TEST_F(PacketRing, LossWithResendRecovers)
{
    // Plays the camera's side of a resend: it notes the first packet asked for and puts the wanted
    // packets on the wire again, where they reach the engine like any others.
    struct Camera : pTcResendSink {
        FarWire* wire = nullptr;
        std::vector<tBytes> image;
        std::mutex mutex;
        std::vector<uint32_t> asked;
        void RequestResend(uint16_t block, uint32_t first, uint32_t last) override
        {
            {
                // Guards the list against the test reading it from another thread, and is let go
                // before anything is sent.
                std::lock_guard<std::mutex> guard(mutex);
                asked.push_back(first);
            }
            // A packet's id is its index in the image, with the leader at 0, so a request for 3 to
            // 3 sends image[3]. The size check ends a range that reaches past the last packet.
            for (uint32_t id = first; id <= last && id < image.size(); ++id)
                wire->Send(std::vector<tBytes>{image[id]});
            (void)block;
        }
    } camera;
    camera.wire = wire.get();
    camera.image = Image(9, kPayload);
    // The engine finds the sink by the control port, the same one that ConfigureAndStart writes
    // into the configuration. The wire and the image are filled in first because the sink can be
    // called once the stream runs.
    TcSetRingResendRoute(kControlPort, &camera);
    ConfigureAndStart(true);
    Request request;
    Submit(request);
    std::vector<tBytes> lossy = camera.image;
    // Packet 4 now follows packet 2, and this gap is what the engine has to notice.
    lossy.erase(lossy.begin() + 3); // data packet 3
    wire->Send(lossy);
    ExpectImage(request, 9);
    {
        std::lock_guard<std::mutex> guard(camera.mutex);
        // Exactly one entry: the packet is asked for once, and not again after it has arrived.
        EXPECT_EQ(camera.asked, std::vector<uint32_t>{3});
    }
    // One frame was recovered and one packet was resent for it; the two counters have different
    // units.
    EXPECT_EQ(Statistic(filter::kStRecovered), 1u);
    EXPECT_EQ(Statistic(filter::kStResent), 1u);
}

TEST_F(PacketRing, AbortCompletesEveryOutstandingRequestInOrder)
{
    ConfigureAndStart();
    Request filling, waiting, last;
    Submit(filling);
    Submit(waiting);
    Submit(last);
    std::vector<tBytes> part = Image(4, kPayload);
    part.resize(4); // the leader and three data packets
    wire->Send(part);
    // Without this wait the abort could overtake the frames, and filling would be just another
    // empty request instead of one with part of an image in it.
    ASSERT_TRUE(AwaitReceived(4));
    // The abort is answered once every request is done: nothing waits here.
    ASSERT_EQ(Keyed(filter::kAbort), filter::kStatusSuccess);
    for (Request* request : {&filling, &waiting, &last}) {
        uint32_t result = 0;
        ASSERT_EQ(request->record.done.Wait(1, &result), 0u);
        EXPECT_EQ(Word(request->record.output, filter::kQStatus), filter::kFrameAborted);
    }
    // Still running: the next request gets the next image.
    Request next;
    // An abort clears the requests but not the stream, so no new configuration or start is needed
    // before this one.
    Submit(next);
    wire->Send(Image(5, kPayload));
    ExpectImage(next, 5);
}

TEST_F(PacketRing, StoppingCompletesOutstandingRequestsAsAborted)
{
    ConfigureAndStart();
    Request request;
    Submit(request);
    ASSERT_EQ(Keyed(filter::kStop), filter::kStatusSuccess);
    EXPECT_EQ(Completion(request), filter::kFrameAborted);
    // Stopping keeps the stream known and unregistering removes it, which is why the same key that
    // worked before is refused below.
    ASSERT_EQ(Keyed(filter::kUnregister), filter::kStatusSuccess);
    EXPECT_EQ(Keyed(filter::kStart), filter::kStatusRefused); // gone
}

TEST_F(PacketRing, AnImageLargerThanItsBufferCompletesAsNotFitting)
{
    ConfigureAndStart();
    // Room for 512 bytes against an image of 1024. The request must end with a status of its own
    // and not as a complete frame with half an image.
    Request small(kImageBytes / 2);
    Submit(small);
    wire->Send(Image(2, kPayload));
    EXPECT_EQ(Completion(small), filter::kFrameTooLarge);
}

TEST_F(PacketRing, AnImageInAPixelFormatTheLibraryDoesNotKnowCompletesAsSuch)
{
    ConfigureAndStart();
    Request request;
    Submit(request);
    sLeader leader;
    leader.pixelFormat = 0x01080099;
    // The image is sent whole and fits its buffer, so the pixel format in the leader is the only
    // thing left to object to.
    wire->Send(Image(2, kPayload, leader));
    EXPECT_EQ(Completion(request), filter::kFrameUnknownFormat);
    EXPECT_EQ(Word(request.record.output, filter::kQPixelFormat), 0u); // no geometry
}

// The ring's blocks follow the packet size; the kernel must take each shape.
TEST_F(PacketRing, StartsForEveryPacketSizeACameraMayUse)
{
    // Each pass configures the same key again after a stop, without unregistering it, so a stopped
    // stream must also accept a new packet size.
    for (uint32_t packetSize : {100u, 576u, 1500u, 4000u, 8192u, 9000u, 16380u, 65535u}) {
        SCOPED_TRACE(packetSize);
        ConfigureAndStart(false, packetSize);
        EXPECT_EQ(Keyed(filter::kStop), filter::kStatusSuccess);
    }
}

TEST_F(PacketRing, UnknownStreamsAreRefused)
{
    // Nothing has been configured in this test, so the key is unknown for every code, and each
    // must answer with a status word instead of failing the call.
    for (uint32_t code :
         {filter::kStart, filter::kStop, filter::kAbort, filter::kStatistics, filter::kUnregister})
        EXPECT_EQ(Keyed(code, kHostMac, kStreamPort + 1), filter::kStatusRefused) << code;
    Request request;
    Key(request.record.input, kHostMac, kStreamPort + 1);
    // Submit refuses an unknown stream through its own result, unlike Control above, which
    // succeeds and puts the refusal in the status word.
    EXPECT_TRUE(device->Submit(request.record).Failed());
}

TEST_F(PacketRing, BoundOnTheLabAdapterOnlyWhileNotSwitchedOff)
{
    auto state = [&](const uint8_t* mac) {
        uint8_t input[filter::kKeyedInput] = {};
        uint8_t output[filter::kBoundOutput] = {};
        Key(input, mac);
        EXPECT_EQ(device->Control(filter::kBoundCheck, input, sizeof input, output, sizeof output),
                  0u);
        // The bound state is the second word of the answer; the first is the status.
        return Word(output, 4);
    };
    EXPECT_EQ(state(kHostMac), filter::kStateBound);
    // No adapter set up here has kOtherMac, so it must not be reported as bound.
    EXPECT_NE(state(kOtherMac), filter::kStateBound);

    uint8_t input[filter::kVersionInput] = {};
    uint8_t output[filter::kVersionOutput] = {};
    ASSERT_EQ(device->Control(filter::kVersion, input, sizeof input, output, sizeof output), 0u);
    EXPECT_EQ(Word(output, 0), TC_VERSION_MAJOR);
    EXPECT_EQ(Word(output, 4), TC_VERSION_MINOR);

    // The switch must act at once: it keeps a new device from opening and also changes the bound
    // state that the device opened in SetUp reports.
    setenv("TESSRA_PACKET_RING", "0", 1);
    std::unique_ptr<pTcFilterDevice> off;
    EXPECT_EQ(TcOpenPacketRingDevice(off), tTcStatus::NotFound.Code());
    EXPECT_EQ(off, nullptr);
    EXPECT_NE(state(kHostMac), filter::kStateBound);
    // The environment belongs to the whole process, so leaving this set would make SetUp fail for
    // later tests.
    unsetenv("TESSRA_PACKET_RING");
}

} // namespace
