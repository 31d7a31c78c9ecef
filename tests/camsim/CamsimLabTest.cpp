// Simulated cameras on a private lab network, seen from the host side.
// The binary runs itself inside scripts/netlab (see main below).
#include "LabPeer.h"
#include "NetLab.h"
#include "PacketCapture.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>

namespace tessra::test {
namespace {

// Plays the host towards simulated cameras on a lab network: tests add cameras to the fixture's
// NetLab, talk to their registers through a GvcpPeer and judge what arrives on UDP sockets. A
// streaming test takes control, sets geometry and packet size, points the stream at its receiver
// and only then starts acquisition. StreamReceiver gathers the frames and, when asked to, requests
// lost packets through the same peer. Faults are given to addCamera at the start or sent through
// lab.control while the camera runs. Events arrive on a separate socket, where the helpers parse
// and acknowledge them by hand.
constexpr std::uint32_t kPrivilege = 0x0A00, kHeartbeat = 0x0938, kMessagePort = 0x0B00,
                        kMessageDestination = 0x0B10, kStreamPort = 0x0D00, kPacketSize = 0x0D04,
                        kStreamDestination = 0x0D18, kWidth = 0x12124, kHeight = 0x12128,
                        kPixelFormat = 0x12120, kAcquisition = 0x13014, kPeriod = 0x13138;

// ThreadSanitizer slows sender and receiver several times over; there the
// stream runs at 5 frames per second so the test checks completeness, not speed.
#if defined(__SANITIZE_THREAD__)
constexpr std::uint32_t kPeriodUs = 200000;
#else
// In microseconds: 1000000 / 33333 is about 30 frames per second.
constexpr std::uint32_t kPeriodUs = 33333;
#endif

class LabTest : public ::testing::Test {
protected:
    // Takes control and points stream channel 0 at `receiver`.
    void setUpStream(GvcpPeer& peer, const StreamReceiver& receiver, std::uint32_t packetSize)
    {
        // Control comes first, because a GigE Vision camera takes the writes that follow only from
        // the application in control.
        ASSERT_EQ(peer.writeReg(kPrivilege, 2), 0);
        ASSERT_EQ(peer.writeReg(kWidth, 1280), 0);
        ASSERT_EQ(peer.writeReg(kHeight, 1024), 0);
        ASSERT_EQ(peer.writeReg(kPixelFormat, 0x01080001), 0);
        // The size shares its register with flag bits, so 1500 goes out as 0x400005DC.
        ASSERT_EQ(peer.writeReg(kPacketSize, packetSize | 0x40000000), 0);
        ASSERT_EQ(peer.writeReg(kPeriod, kPeriodUs), 0);
        ASSERT_EQ(peer.writeReg(kStreamDestination, parseAddress(NetLab::hostAddress())), 0);
        // The port goes last: a port other than 0 opens the stream channel, and by then the
        // destination address is in place.
        ASSERT_EQ(peer.writeReg(kStreamPort, receiver.port()), 0);
    }

    NetLab lab;
};

TEST_F(LabTest, CamerasAnswerBroadcastDiscoveryAlsoFromAForeignSubnet)
{
    const SimCamera near = lab.addCamera("near");
    const SimCamera far = lab.addCamera("far", "bayer", "10.77.0.50/24");
    const auto answers = discoverCameras(500);
    // Looks cameras up by MAC address, since the order of the answers is not fixed and the address
    // is one of the things under test.
    auto find = [&](const std::string& mac) {
        return std::find_if(answers.begin(), answers.end(),
                            [&](const DiscoveryAnswer& a) { return a.mac == mac; });
    };
    // Must stop the test on failure, because the lines below dereference what find returns.
    ASSERT_NE(find(near.mac), answers.end());
    ASSERT_NE(find(far.mac), answers.end());
    EXPECT_EQ(find(near.mac)->address, parseAddress(near.ip));
    EXPECT_EQ(find(far.mac)->address, parseAddress("10.77.0.50"));
    EXPECT_EQ(find(far.mac)->source,
              parseAddress("10.77.0.50")); // came by broadcast: no route back
}

TEST_F(LabTest, StreamsFull1280x1024Mono8FramesAt30PerSecond)
{
    const SimCamera camera = lab.addCamera("cam");
    GvcpPeer peer(camera.ip);
    StreamReceiver receiver;
    setUpStream(peer, receiver, 1500);
    ASSERT_EQ(peer.writeReg(kAcquisition, 1), 0);
    // Resend only matters on slow (sanitizer) builds, where the receiver can fall behind.
    const StreamResult r = receiver.receive(30, 60000, 1500, &peer, true);
    peer.writeReg(kAcquisition, 0);
    EXPECT_EQ(r.complete, 30);
    EXPECT_EQ(r.incomplete, 0);
    // Stops the test if the image is short, since the loop below indexes as far as row 700, column
    // 1279. The ramp wraps at 256: at that pixel in block 30 it is 1279 + 700 + 120 = 2099, which
    // is stored as 51.
    ASSERT_EQ(r.lastImage.size(), 1280u * 1024u);
    EXPECT_EQ(r.width, 1280u);
    EXPECT_EQ(r.height, 1024u);
    // The ramp moves four steps per frame; frame n is block n here.
    for (std::uint32_t y : {100u, 700u})
        for (std::uint32_t x : {300u, 1279u})
            EXPECT_EQ(r.lastImage[y * 1280 + x],
                      static_cast<std::uint8_t>(x + y + 4 * r.lastBlock));
}

// Each profile streams every format it offers at the geometry written to its
// registers, in exactly the bytes that format takes.
TEST_F(LabTest, EveryOfferedFormatStreamsAtTheRegisterGeometry)
{
    constexpr std::uint32_t kRegionX = 0x1212C, kAcqMode = 0x13104;
    struct Case {
        const char* profile;
        std::uint32_t format, bitsPerPixel;
    } cases[] = {
        {"mono", 0x01080001, 8},   {"mono", 0x01100005, 16},  {"bayer", 0x01080001, 8},
        {"bayer", 0x01080009, 8},  {"bayer", 0x01100011, 16}, {"bayer", 0x02180014, 24},
        {"bayer", 0x02180015, 24}, {"bayer", 0x02200016, 32}, {"bayer", 0x02200017, 32},
        {"bayer", 0x0230001A, 48}, {"bayer", 0x020C001E, 12}, {"bayer", 0x0210001F, 16},
        {"bayer", 0x02180020, 24}, {"legacy", 0x01080001, 8}, {"legacy", 0x01100003, 16},
        {"legacy", 0x01080008, 8}, {"legacy", 0x01080009, 8}, {"legacy", 0x0110000C, 16},
    };
    // One camera per profile serves all cases of that profile, so each case has to leave it
    // stopped and free for the next.
    std::map<std::string, SimCamera> cameras;
    for (const char* profile : {"mono", "bayer", "legacy"})
        cameras.emplace(profile, lab.addCamera(profile, profile));
    const std::uint32_t width = 320, height = 200;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.profile) + " format " + std::to_string(c.format));
        const bool legacy = std::string(c.profile) == "legacy";
        GvcpPeer peer(cameras.at(c.profile).ip);
        StreamReceiver receiver;
        ASSERT_EQ(peer.writeReg(kPrivilege, 2), 0);
        ASSERT_EQ(peer.writeReg(kPixelFormat, c.format), 0);
        ASSERT_EQ(peer.writeReg(kWidth, width), 0);
        ASSERT_EQ(peer.writeReg(kHeight, height), 0);
        // A region that starts at column 16 must not change the width or height of the frames.
        ASSERT_EQ(peer.writeReg(kRegionX, 16), 0);
        ASSERT_EQ(peer.writeReg(kStreamDestination, parseAddress(NetLab::hostAddress())), 0);
        ASSERT_EQ(peer.writeReg(kStreamPort, receiver.port()), 0);
        // The legacy profile starts and stops through kAcqMode, the others through kAcquisition.
        ASSERT_EQ(legacy ? peer.writeReg(kAcqMode, 1) : peer.writeReg(kAcquisition, 1), 0);
        const StreamResult r = receiver.receive(1, 20000, 1500, &peer, true);
        EXPECT_EQ(legacy ? peer.writeReg(kAcqMode, 0) : peer.writeReg(kAcquisition, 0), 0);
        // Gives control back, because the next case on this camera comes with a new peer, which
        // would be refused while this one held it.
        peer.writeReg(kPrivilege, 0);
        ASSERT_EQ(r.complete, 1);
        EXPECT_EQ(r.pixelFormat, c.format);
        EXPECT_EQ(r.width, width);
        EXPECT_EQ(r.height, height);
        // Multiplying before dividing by 8 keeps 12-bit formats exact: 320 x 200 x 12 / 8 = 96000
        // bytes. Dividing first would turn 12 bits into one byte.
        EXPECT_EQ(r.lastPayloadBytes, std::size_t{width} * height * c.bitsPerPixel / 8);
    }
}

// A group destination reaches a host that joined it, with no route to it.
TEST_F(LabTest, MulticastDestinationReachesAHostThatJoined)
{
    const std::uint32_t group = parseAddress("239.77.0.1");
    const SimCamera camera = lab.addCamera("cam");
    GvcpPeer peer(camera.ip);
    StreamReceiver receiver;
    // Joined before acquisition starts; until then the host has not asked for the group's packets
    // and the first frames could be missed.
    ASSERT_TRUE(receiver.joinGroup(group, parseAddress(NetLab::hostAddress())));
    setUpStream(peer, receiver, 1500);
    // Replaces the host address that setUpStream wrote; the port set there stays in use.
    ASSERT_EQ(peer.writeReg(kStreamDestination, group), 0);
    ASSERT_EQ(peer.writeReg(kAcquisition, 1), 0);
    const StreamResult r = receiver.receive(3, 20000, 1500, &peer, true);
    peer.writeReg(kAcquisition, 0);
    EXPECT_EQ(r.complete, 3);
    EXPECT_EQ(r.lastPayloadBytes, 1280u * 1024u);
}

TEST_F(LabTest, InjectedLossIsRecoveredByPacketResend)
{
    const SimCamera camera = lab.addCamera(
        "lossy", "mono", "",
        {"drop-ratio 0.01", "drop-packets 5,6,7", "drop-trailers 0.2", "reorder 0.01"});
    GvcpPeer peer(camera.ip);
    StreamReceiver receiver;
    setUpStream(peer, receiver, 1500);
    ASSERT_EQ(peer.writeReg(kAcquisition, 1), 0);
    const StreamResult r = receiver.receive(15, 20000, 1500, &peer, true);
    peer.writeReg(kAcquisition, 0);
    EXPECT_EQ(r.complete, 15);
    // Packets 5, 6 and 7 are missing from every frame, so each of the 15 frames needs at least one
    // request. One request can cover neighbouring packets, which is why the bound is 15 and not
    // 45.
    EXPECT_GE(r.resendRequests, 15);
}

TEST_F(LabTest, LossWithoutResendLeavesFramesIncomplete)
{
    const SimCamera camera = lab.addCamera("lossy", "mono", "", {"drop-packets 9"});
    GvcpPeer peer(camera.ip);
    StreamReceiver receiver;
    setUpStream(peer, receiver, 1500);
    ASSERT_EQ(peer.writeReg(kAcquisition, 1), 0);
    // The last argument turns resend off, so nothing asks for packet 9 again and all five frames
    // stay incomplete, although the peer is passed in.
    const StreamResult r = receiver.receive(5, 20000, 1500, &peer, false);
    EXPECT_EQ(r.complete, 0);
    EXPECT_EQ(r.incomplete, 5);
}

TEST_F(LabTest, TestPacketLargerThanThePathFails)
{
    const SimCamera camera = lab.addCamera("cam");
    GvcpPeer peer(camera.ip);
    StreamReceiver receiver;
    setUpStream(peer, receiver, 1500);
    // Gives the number of bytes received, -1 if nothing arrives within 300 ms, or -2 if the camera
    // refuses the write. Acquisition is not running here: writing the register is what makes the
    // camera send its one packet.
    auto shot = [&](std::uint32_t size) -> long {
        if (peer.writeReg(kPacketSize, 0xF0000000u | size) != 0)
            return -2;
        pollfd p{receiver.socket(), POLLIN, 0};
        if (::poll(&p, 1, 300) <= 0)
            return -1;
        std::uint8_t b[20000];
        return static_cast<long>(::recv(receiver.socket(), b, sizeof b, 0));
    };
    // The packet size counts the 20-byte IP header and the 8-byte UDP header, which recv does not
    // return: 1500 gives 1472 bytes.
    EXPECT_EQ(shot(1500), 1500 - 28);
    EXPECT_EQ(shot(1024), 1024 - 28);
    // The packet that is too large must not arrive at all, not even cut short or in pieces.
    EXPECT_EQ(shot(4000), -1);
}

TEST_F(LabTest, UnpluggedCameraLosesControlAndComesBack)
{
    const SimCamera camera = lab.addCamera("cam");
    GvcpPeer peer(camera.ip);
    peer.setTimeoutMs(100);
    ASSERT_EQ(peer.writeReg(kPrivilege, 2), 0);
    // The camera gives up control after 500 ms without hearing from its controller. The sleep
    // below has to stay longer than this.
    ASSERT_EQ(peer.writeReg(kHeartbeat, 500), 0);
    ASSERT_EQ(lab.control("cam", "unplug"), "ok");
    std::uint32_t value = 0;
    // -1 means that no answer came within the timeout, as opposed to a status sent by the camera.
    EXPECT_EQ(peer.readReg(kPrivilege, value), -1);
    EXPECT_TRUE(discoverCameras(300).empty());
    std::this_thread::sleep_for(std::chrono::milliseconds(800)); // past the heartbeat timeout
    ASSERT_EQ(lab.control("cam", "replug"), "ok");
    EXPECT_EQ(peer.readReg(kPrivilege, value), 0);
    // Control lapsed while the camera was unplugged, so the 2 written before is gone.
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(discoverCameras(300).size(), 1u);
}

TEST_F(LabTest, LateAnswersArriveLate)
{
    const SimCamera camera = lab.addCamera("cam", "mono", "", {"delay 500"});
    GvcpPeer peer(camera.ip);
    std::uint32_t value = 0;
    // Shorter than the 500 ms delay, so this read gives up; the second one waits 2000 ms and gets
    // its answer.
    peer.setTimeoutMs(100);
    EXPECT_EQ(peer.readReg(kHeartbeat, value), -1);
    peer.setTimeoutMs(2000);
    EXPECT_EQ(peer.readReg(kHeartbeat, value), 0);
}

TEST_F(LabTest, LoaderAnnouncesItselfToPort3956)
{
    const SimCamera camera = lab.addCamera("boot", "loader");
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    ::setsockopt(fd, SOL_SOCKET, SO_BINDTODEVICE, "lab0", 4);
    // The zeroed address means any local address, so announcements sent by broadcast reach the
    // socket as well.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(3956);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    pollfd p{fd, POLLIN, 0};
    ASSERT_GT(::poll(&p, 1, 3000), 0);
    std::uint8_t b[600];
    const ssize_t n = ::recv(fd, b, sizeof b, 0);
    ::close(fd);
    // An 8-byte header and 16 bytes of payload. The length is settled first, because the checks
    // below read up to byte 19.
    ASSERT_EQ(n, 24);
    EXPECT_EQ(b[0], 0x42);
    // Header fields are big-endian, so the bytes 0x88 and 0x00 make 0x8800.
    EXPECT_EQ((b[2] << 8) | b[3], 0x8800);
    // Six pairs of digits, five colons and the closing zero make 18 characters.
    char mac[18];
    std::snprintf(mac, sizeof mac, "%02x:%02x:%02x:%02x:%02x:%02x", b[14], b[15], b[16], b[17],
                  b[18], b[19]);
    EXPECT_EQ(camera.mac, mac);
    EXPECT_TRUE(discoverCameras(300).empty()); // a loader does not answer discovery
}

TEST_F(LabTest, StoppedCameraIsGoneUntilStartedAgain)
{
    lab.addCamera("cam");
    lab.stopCamera("cam");
    EXPECT_TRUE(discoverCameras(300).empty());
    // The lab still knows the stopped camera, so its name is enough to start it again.
    lab.startCamera("cam");
    EXPECT_EQ(discoverCameras(300).size(), 1u);
}

TEST_F(LabTest, ReconfiguredAndTakenOver)
{
    const SimCamera camera = lab.addCamera("cam");
    ASSERT_EQ(lab.control("cam", "name bench-left"), "ok");
    ASSERT_EQ(lab.control("cam", "take-control"), "ok");
    GvcpPeer peer(camera.ip);
    // The write is answered with an error status and not with silence. Reading stays open to
    // everyone, so the next read shows the 2 held by the other side.
    EXPECT_EQ(peer.writeReg(kPrivilege, 2), 0x8006);
    std::uint32_t value = 0;
    EXPECT_EQ(peer.readReg(kPrivilege, value), 0);
    EXPECT_EQ(value, 2u);
    // From here on the peer still aims at the old address, so the camera is looked for by
    // broadcast.
    ASSERT_EQ(lab.control("cam", "ip 192.168.77.99 255.255.255.0"), "ok");
    const auto answers = discoverCameras(300);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].userName, "bench-left");
    EXPECT_EQ(answers[0].address, parseAddress("192.168.77.99"));
    // Searching back from position 0 matches only at the start, so the reply has to begin with
    // "error".
    EXPECT_TRUE(lab.control("cam", "bogus").rfind("error", 0) == 0);
}

// Opens a UDP socket for the message channel; returns its port.
int messageSocket(std::uint16_t& port)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    // The port is left at 0, so bind picks a free one and getsockname tells which.
    a.sin_family = AF_INET;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t length = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
    port = ntohs(a.sin_port);
    // The caller owns the descriptor and closes it.
    return fd;
}

// Holds what the tests need of one event message: flags and id from its header, the id of each
// event inside, and the sender, to whom the acknowledgement goes.
struct EventPacket {
    std::uint8_t flags = 0;
    std::uint16_t id = 0;
    std::vector<std::uint16_t> eventIds;
    sockaddr_in from{};
};

// False means a timeout or a datagram that is not an event command; in the second case it does not
// wait for another one.
bool nextEvent(int fd, EventPacket& e, int timeoutMs)
{
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0)
        return false;
    std::uint8_t b[600];
    socklen_t length = sizeof e.from;
    const ssize_t n = ::recvfrom(fd, b, sizeof b, 0, reinterpret_cast<sockaddr*>(&e.from), &length);
    // The header takes 8 bytes, so a shorter datagram is refused before its fields are used.
    if (n < 8 || b[0] != 0x42 || ((b[2] << 8) | b[3]) != 0x00C0)
        return false;
    const std::size_t payload = static_cast<std::size_t>((b[4] << 8) | b[5]);
    e.flags = b[1];
    e.id = static_cast<std::uint16_t>((b[6] << 8) | b[7]);
    // Callers may pass the same packet again, so ids from an earlier message must go.
    e.eventIds.clear();
    // An event takes 16 bytes and has its id at offset 2. Both the stated payload length and the
    // received length limit the loop, so it cannot read beyond the datagram. A payload of 40 bytes
    // gives two events, and the last 8 bytes are ignored.
    for (std::size_t i = 0; i + 16 <= payload && 8 + i + 16 <= static_cast<std::size_t>(n); i += 16)
        e.eventIds.push_back(static_cast<std::uint16_t>((b[8 + i + 2] << 8) | b[8 + i + 3]));
    return true;
}

// Sends a bare header: status 0, acknowledge code 0x00C1, payload length 0 and the event's own id,
// by which the camera matches it. It goes back to the address and port the event came from.
void acknowledge(int fd, const EventPacket& e)
{
    const std::uint8_t ack[8] = {0,
                                 0,
                                 0x00,
                                 0xC1,
                                 0,
                                 0,
                                 static_cast<std::uint8_t>(e.id >> 8),
                                 static_cast<std::uint8_t>(e.id)};
    ::sendto(fd, ack, sizeof ack, 0, reinterpret_cast<const sockaddr*>(&e.from), sizeof e.from);
}

TEST_F(LabTest, EventsAreRepeatedUntilAcknowledged)
{
    const SimCamera camera = lab.addCamera("cam", "events");
    GvcpPeer peer(camera.ip);
    StreamReceiver receiver;
    setUpStream(peer, receiver, 1500);
    std::uint16_t port = 0;
    const int fd = messageSocket(port);
    ASSERT_EQ(peer.writeReg(kMessageDestination, parseAddress(NetLab::hostAddress())), 0);
    ASSERT_EQ(peer.writeReg(kMessagePort, port), 0);
    ASSERT_EQ(peer.writeReg(kPeriod, 1'000'000), 0); // one frame a second keeps events apart
    ASSERT_EQ(peer.writeReg(kAcquisition, 1), 0);

    EventPacket first, again, next;
    ASSERT_TRUE(nextEvent(fd, first, 2000));
    // The flag asks for an acknowledgement; without it the camera would have no reason to repeat
    // the message.
    EXPECT_EQ(first.flags, 0x01);
    ASSERT_FALSE(first.eventIds.empty());
    EXPECT_EQ(first.eventIds[0], 40000);     // exposure end
    ASSERT_TRUE(nextEvent(fd, again, 2000)); // not acknowledged: sent again
    // A repeat keeps its id, which is how a receiver tells it from a new event.
    EXPECT_EQ(again.id, first.id);
    acknowledge(fd, again);
    ASSERT_TRUE(nextEvent(fd, next, 3000));
    // A different id shows that the acknowledgement ended the repeats and the camera moved on.
    EXPECT_NE(next.id, first.id);
    peer.writeReg(kAcquisition, 0);
    ::close(fd);
}

TEST_F(LabTest, TsharkDecodesTheTrafficWithoutErrors)
{
    if (!PacketCapture::available())
        GTEST_SKIP() << "tshark is not installed";
    // Starts before the camera is added, so discovery and the first register access are captured
    // too.
    PacketCapture capture;

    // The events profile and the dropped packets bring event messages and resend requests into the
    // capture, which the filters below look for.
    const SimCamera camera = lab.addCamera("cam", "events", "", {"drop-packets 3,4,200"});
    discoverCameras(300);
    GvcpPeer peer(camera.ip);
    std::uint32_t value = 0;
    EXPECT_EQ(peer.readReg(kPrivilege, value), 0);
    StreamReceiver receiver;
    setUpStream(peer, receiver, 1500);
    std::uint16_t port = 0;
    const int fd = messageSocket(port);
    ASSERT_EQ(peer.writeReg(kMessageDestination, parseAddress(NetLab::hostAddress())), 0);
    ASSERT_EQ(peer.writeReg(kMessagePort, port), 0);
    ASSERT_EQ(peer.writeReg(kAcquisition, 1), 0);
    const StreamResult r = receiver.receive(3, 10000, 1500, &peer, true);
    EventPacket e;
    // Acknowledged so that 0x00c1 appears in the traffic as well.
    if (nextEvent(fd, e, 1000))
        acknowledge(fd, e);
    peer.writeReg(kAcquisition, 0);
    peer.writeReg(kPrivilege, 0);
    capture.stop();
    ::close(fd);
    EXPECT_EQ(r.complete, 3);

    // Stream and message ports are picked at run time, so tshark has to be told which protocol
    // each one carries.
    capture.decodeGvspOn(receiver.port());
    capture.decodeGvcpOn(port);
    EXPECT_EQ(capture.problems(), "") << "packets tshark reports as malformed or in error";
    // An empty problem report would also result if nothing had been decoded, so each kind of
    // message has to be found at least once.
    for (const char* filter :
         {"gvcp.ack == 0x0003", "gvcp.ack == 0x0081", "gvcp.ack == 0x0083",
          "gvcp.cmd.command == 0x0040", "gvcp.cmd.command == 0x00c0", "gvcp.ack == 0x00c1",
          "gvsp.format == 1", "gvsp.format == 2", "gvsp.format == 3"})
        EXPECT_GT(capture.count(filter), 0) << "nothing decoded as " << filter;
}

} // namespace
} // namespace tessra::test
