// What arrives in the frames of simulated cameras: formats and geometry,
// lost packets and trailers, the packet-size search, a multicast stream
// shared with a monitor, traffic a third decoder accepts, and which
// receiver takes a stream when packet sockets are not allowed.
#include <arpa/inet.h>
#include <atomic>
#include <linux/capability.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

#include "../camsim/LabPeer.h"
#include "CaptureLab.h"
#include "PacketCapture.h"
#include "capture/ImageFormat.h"
#include "gige/stream/StreamReceiver.h"

using namespace capturelab;
using tessra::test::PacketCapture;

namespace {

// Waits for a queued frame; one that does not come is taken back, so that
// no record outlives its test in the library's hands.
eTcError WaitFor(hTcCamera camera, Frame& frame)
{
    eTcError waited = TcCaptureWaitForFrameDone(camera, &frame.record, 20000);
    if (waited != TcErrNone)
        TcCaptureQueueClear(camera);
    return waited != TcErrNone ? waited : frame.record.Status;
}

// One frame through the public interface, waited for.
eTcError GrabOne(hTcCamera camera, Frame& frame)
{
    eTcError queued = TcCaptureQueueFrame(camera, &frame.record, nullptr);
    return queued != TcErrNone ? queued : WaitFor(camera, frame);
}

// CAP_NET_RAW out of this thread's effective set while the object lives:
// capture starts on the calling thread, and that is where the library asks
// for packet sockets.
class WithoutPacketSockets {
public:
    WithoutPacketSockets()
    {
        dropped = syscall(SYS_capget, &header, saved) == 0;
        __user_cap_data_struct lowered[2] = {saved[0], saved[1]};
        lowered[CAP_NET_RAW / 32].effective &= ~(1u << (CAP_NET_RAW % 32));
        dropped = dropped && syscall(SYS_capset, &header, lowered) == 0;
    }
    ~WithoutPacketSockets()
    {
        if (dropped)
            syscall(SYS_capset, &header, saved);
    }
    WithoutPacketSockets(const WithoutPacketSockets&) = delete;
    WithoutPacketSockets& operator=(const WithoutPacketSockets&) = delete;

    bool dropped = false;

private:
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved[2] = {};
};

struct FormatCase {
    const char* profile;
    const char* pixelFormat;
    eTcImageFormat format;
    uint32_t bitDepth;
    uint32_t regionX, regionY;
    int bayer; // -1: left as the caller set it
};

TEST_F(CaptureLab, FramesOfEveryFormatArriveWithTheirGeometryDepthAndPhase)
{
    constexpr uint32_t kUntouched = 77;
    const FormatCase cases[] = {
        {"mono", "Mono16", TcFmtMono16, 12, 0, 0, -1},
        {"bayer", "Mono8", TcFmtMono8, 8, 0, 0, -1},
        {"bayer", "Bayer8", TcFmtBayer8, 8, 0, 0, TcBayerRGGB},
        {"bayer", "Bayer8", TcFmtBayer8, 8, 1, 0, TcBayerGRBG},
        {"bayer", "Bayer8", TcFmtBayer8, 8, 0, 1, TcBayerGBRG},
        {"bayer", "Bayer16", TcFmtBayer16, 12, 1, 1, TcBayerBGGR},
        {"bayer", "Rgb24", TcFmtRgb24, 8, 0, 0, -1},
        {"bayer", "Bgr24", TcFmtBgr24, 8, 0, 0, -1},
        {"bayer", "Rgba32", TcFmtRgba32, 8, 0, 0, -1},
        {"bayer", "Bgra32", TcFmtBgra32, 8, 0, 0, -1},
        {"bayer", "Rgb48", TcFmtRgb48, 12, 0, 0, -1},
        {"bayer", "Yuv411", TcFmtYuv411, 12, 0, 0, -1},
        {"bayer", "Yuv422", TcFmtYuv422, 12, 0, 0, -1},
        {"bayer", "Yuv444", TcFmtYuv444, 12, 0, 0, -1},
    };
    std::string openProfile;
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(std::string(c.profile) + " " + c.pixelFormat + " at " +
                     std::to_string(c.regionX) + "," + std::to_string(c.regionY));
        if (openProfile != c.profile) {
            if (camera) {
                TearDown();
                lab.removeCamera("cam1");
                camera = nullptr;
            }
            Open(c.profile);
            openProfile = c.profile;
        }
        ASSERT_EQ(TcAttrEnumSet(camera, "PixelFormat", c.pixelFormat), TcErrNone);
        SetGeometry(64, 48, c.regionX, c.regionY);
        Stream();
        // The camera may still be sending the frame it began before the
        // last stop: a frame of the previous format may come first.
        Frame* grabbed = nullptr;
        for (int tries = 0; tries < 3 && !grabbed; ++tries) {
            Frame& frame = MakeFrame();
            frame.record.BayerPattern = kUntouched;
            ASSERT_EQ(GrabOne(camera, frame), TcErrNone);
            if (frame.record.Format == c.format)
                grabbed = &frame;
        }
        ASSERT_NE(grabbed, nullptr) << "no frame of the new format";
        const sTcFrame& got = grabbed->record;
        EXPECT_EQ(got.Width, 64u);
        EXPECT_EQ(got.Height, 48u);
        EXPECT_EQ(got.RegionX, c.regionX);
        EXPECT_EQ(got.RegionY, c.regionY);
        EXPECT_EQ(got.BitDepth, c.bitDepth);
        EXPECT_EQ(got.ImageSize, TcImageBytes(c.format, 64, 48));
        EXPECT_EQ(got.BayerPattern, c.bayer < 0 ? kUntouched : static_cast<uint32_t>(c.bayer));
        EXPECT_NE(got.FrameCount, 0u);
        ASSERT_EQ(TcCommandRun(camera, "AcquisitionStop"), TcErrNone);
        ASSERT_EQ(TcCaptureEnd(camera), TcErrNone);
    }
}

TEST_F(CaptureLab, LostDataPacketIsResentAndTheFrameCompletes)
{
    Open("mono", TcAccessMaster, {"drop-packets 3"});
    SetGeometry(320, 240);
    // One image: on a loaded machine the next one could overtake this frame
    // before its resend is back, and an overtaken frame is given up.
    ASSERT_EQ(TcAttrEnumSet(camera, "AcquisitionMode", "SingleFrame"), TcErrNone);
    ASSERT_EQ(TcCaptureStart(camera), TcErrNone);
    Frame& frame = MakeFrame();
    ASSERT_EQ(TcCaptureQueueFrame(camera, &frame.record, nullptr), TcErrNone);
    ASSERT_EQ(TcCommandRun(camera, "AcquisitionStart"), TcErrNone);
    ASSERT_EQ(WaitFor(camera, frame), TcErrNone);
    EXPECT_EQ(frame.record.ImageSize, 320u * 240u);
    // The counters are published just after the batch that completed the
    // frame: look again until they show it.
    sTcStreamStats stats;
    auto until = labsupport::Clock::now() + 10s;
    do {
        Stats(stats);
    } while (stats.framesRecovered == 0 && labsupport::Clock::now() < until);
    EXPECT_GT(stats.packetsRequested, 0u);
    EXPECT_GT(stats.packetsResent, 0u);
    EXPECT_GT(stats.framesRecovered, 0u);
}

TEST_F(CaptureLab, WithoutPacketSocketsTheCollectorStreamsUnlessThePacketRingIsInsistedOn)
{
    Open();
    SetGeometry(64, 48);
    const char* wanted = std::getenv("TESSRA_PACKET_RING");
    const std::string runAs = wanted ? wanted : "";
    {
        WithoutPacketSockets lowered;
        ASSERT_TRUE(lowered.dropped);
        setenv("TESSRA_PACKET_RING", "1", 1);
        EXPECT_EQ(TcCaptureStart(camera), TcErrResources);
        unsetenv("TESSRA_PACKET_RING");
        EXPECT_EQ(TcCaptureStart(camera), TcErrNone);
        setenv("TESSRA_PACKET_RING", runAs.c_str(), 1);
    }
    ASSERT_EQ(TcCommandRun(camera, "AcquisitionStart"), TcErrNone);
    Frame& frame = MakeFrame();
    ASSERT_EQ(GrabOne(camera, frame), TcErrNone);
    char driver[32] = {};
    ASSERT_EQ(TcAttrEnumGet(camera, "StatDriverType", driver, sizeof driver, nullptr), TcErrNone);
    EXPECT_STREQ(driver, "Standard");
}

TEST_F(CaptureLab, LostTrailerGivesAFrameWithDataMissing)
{
    Open("mono", TcAccessMaster, {"drop-trailers 1"});
    // One image: no later block overtakes it, so only the trailer is missing.
    ASSERT_EQ(TcAttrEnumSet(camera, "AcquisitionMode", "SingleFrame"), TcErrNone);
    ASSERT_EQ(TcCaptureStart(camera), TcErrNone);
    Frame& frame = MakeFrame();
    ASSERT_EQ(TcCaptureQueueFrame(camera, &frame.record, nullptr), TcErrNone);
    ASSERT_EQ(TcCommandRun(camera, "AcquisitionStart"), TcErrNone);
    EXPECT_EQ(WaitFor(camera, frame), TcErrDataMissing);
}

uint32_t ReadRegister(hTcCamera camera, uint32_t address)
{
    uint32_t value = 0;
    EXPECT_EQ(_Tc_Factory_Test_10(camera, 1, &address, &value, nullptr), TcErrNone);
    return value;
}

TEST_F(CaptureLab, PacketSizeSearchFindsWhatTheLabPathPasses)
{
    Open();
    ASSERT_EQ(TcCaptureAdjustPacketSize(camera, 9000), TcErrNone);
    uint32_t written = ReadRegister(camera, 0x0D04);
    EXPECT_EQ(written & 0xC0000000, 0x40000000u) << std::hex << written;
    uint32_t size = written & 0xFFFF;
    EXPECT_GE(size, 1024u);
    EXPECT_LE(size, 1500u);
    // The size found carries frames.
    Stream();
    Frame& frame = MakeFrame();
    EXPECT_EQ(GrabOne(camera, frame), TcErrNone);
    EXPECT_EQ(TcCaptureAdjustPacketSize(camera, 9000), TcErrBadSequence) << "while capturing";
}

// Datagrams of any size from another sender reach the test port while the
// search runs; were they taken, the largest size would pass.
TEST_F(CaptureLab, PacketSizeSearchTakesTestPacketsOnlyFromTheCamera)
{
    Open();
    std::atomic<bool> searching{true};
    std::thread intruder([&] {
        tessra::test::GvcpPeer watcher(added.ip);
        int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        std::vector<uint8_t> big(9000, 0x5A);
        sockaddr_in target{};
        target.sin_family = AF_INET;
        target.sin_addr.s_addr = labsupport::AddressOf(tessra::test::NetLab::hostAddress());
        while (searching) {
            uint32_t port = 0;
            if (watcher.readReg(0x0D00, port) == 0 && port != 0) {
                target.sin_port = htons(static_cast<uint16_t>(port));
                ::sendto(fd, big.data(), big.size(), 0, reinterpret_cast<sockaddr*>(&target),
                         sizeof target);
            }
            std::this_thread::sleep_for(2ms);
        }
        ::close(fd);
    });
    eTcError adjusted = TcCaptureAdjustPacketSize(camera, 9000);
    searching = false;
    intruder.join();
    ASSERT_EQ(adjusted, TcErrNone);
    EXPECT_LE(ReadRegister(camera, 0x0D04) & 0xFFFF, 1500u);
}

TEST_F(CaptureLab, PacketSizeSearchNeedsControlAndASizeItCanSearch)
{
    Open();
    for (uint32_t outside : {0u, 1023u, 65536u})
        EXPECT_EQ(TcCaptureAdjustPacketSize(camera, outside), TcErrBadParameter) << outside;
    ASSERT_EQ(TcCameraClose(camera), TcErrNone);
    ASSERT_EQ(TcCameraOpen(labsupport::IdOf(added), TcAccessMonitor, &camera), TcErrNone);
    EXPECT_EQ(TcCaptureAdjustPacketSize(camera, 9000), TcErrForbidden);
}

// The master's own copy of a multicast stream: a socket that shares the
// port, as a second receiver on one host must.
class GroupListener {
public:
    // Host order; port 0: one the system chooses.
    GroupListener(uint32_t group, uint32_t host, uint16_t wanted = 0)
    {
        fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in any{};
        any.sin_family = AF_INET;
        any.sin_port = htons(wanted);
        ::bind(fd, reinterpret_cast<sockaddr*>(&any), sizeof any);
        socklen_t length = sizeof any;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&any), &length);
        port = ntohs(any.sin_port);
        ip_mreq membership{};
        membership.imr_multiaddr.s_addr = htonl(group);
        membership.imr_interface.s_addr = htonl(host);
        joined =
            ::setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership) == 0;
    }
    ~GroupListener() { ::close(fd); }
    // Whether a datagram arrives within the time.
    bool Receives(int timeoutMs)
    {
        uint8_t packet[9000];
        pollfd ready{fd, POLLIN, 0};
        return ::poll(&ready, 1, timeoutMs) > 0 && ::recv(fd, packet, sizeof packet, 0) > 0;
    }

    int fd = -1;
    uint16_t port = 0;
    bool joined = false;
};

// Another host controls the camera and streams to a group; the library
// watches as a monitor beside it.
TEST_F(CaptureLab, MonitorReceivesTheMulticastStreamBesideTheMaster)
{
    using namespace tessra::test;
    added = lab.addCamera("cam1", "mono");
    GvcpPeer master(added.ip);
    ASSERT_EQ(master.writeReg(0x0A00, 2), 0);
    ASSERT_EQ(master.writeReg(0x0938, 60000), 0); // no heartbeat needed meanwhile
    const uint32_t group = parseAddress("239.255.0.1");
    GroupListener beside(group, parseAddress(NetLab::hostAddress()));
    ASSERT_TRUE(beside.joined);
    for (auto [address, value] : {std::pair{0x12124u, 64u},
                                  {0x12128u, 48u},
                                  {0x0D04u, 1500u},
                                  {0x0D18u, group},
                                  {0x0D00u, uint32_t{beside.port}}})
        ASSERT_EQ(master.writeReg(address, value), 0) << std::hex << address;

    ASSERT_EQ(TcInitialize(), TcErrNone);
    ASSERT_TRUE(labsupport::WaitForCount(1, 10s));
    ASSERT_EQ(TcCameraOpen(labsupport::IdOf(added), TcAccessMonitor, &camera), TcErrNone);
    ASSERT_EQ(TcCaptureStart(camera), TcErrNone);
    ASSERT_EQ(master.writeReg(0x13014, 1), 0);
    auto& frames = MakeFrames(3);
    for (Frame& frame : frames)
        EXPECT_EQ(GrabOne(camera, frame), TcErrNone);
    EXPECT_EQ(frames[2].record.Width, 64u);
    EXPECT_TRUE(beside.Receives(5000)) << "the master's copy";
    ASSERT_EQ(TcCaptureEnd(camera), TcErrNone);

    // Pointed back at one host, the stream is no longer the monitor's.
    ASSERT_EQ(master.writeReg(0x13014, 0), 0);
    ASSERT_EQ(master.writeReg(0x0D18, parseAddress(NetLab::hostAddress())), 0);
    EXPECT_EQ(TcCaptureStart(camera), TcErrAccessDenied);
    master.writeReg(0x0A00, 0);
}

TEST_F(CaptureLab, MasterStreamsToTheDefaultGroupWhenMulticastIsOn)
{
    Open();
    SetMulticast(true);
    Stream();
    EXPECT_EQ(ReadRegister(camera, 0x0D18), 0xEFFF0001u) << "239.255.0.1";
    Frame& frame = MakeFrame();
    EXPECT_EQ(GrabOne(camera, frame), TcErrNone);
    // Another host on the segment that joins the group gets it too.
    GroupListener other(0xEFFF0001u,
                        tessra::test::parseAddress(tessra::test::NetLab::hostAddress()),
                        static_cast<uint16_t>(ReadRegister(camera, 0x0D00)));
    ASSERT_TRUE(other.joined);
    EXPECT_TRUE(other.Receives(5000));
}

TEST_F(CaptureLab, StreamResendAndTestPacketsDecodeCleanly)
{
    if (!PacketCapture::available())
        GTEST_SKIP() << "tshark is not installed";
    PacketCapture capture;
    Open("mono", TcAccessMaster, {"drop-packets 2"});
    ASSERT_EQ(TcCaptureAdjustPacketSize(camera, 1500), TcErrNone);
    SetGeometry(320, 240);
    Stream();
    Frame& frame = MakeFrame();
    // On a loaded machine a resend can come too late for its frame; what this
    // test checks is the traffic, so a later frame may be the complete one.
    eTcError grabbed = TcErrDataMissing;
    for (int attempt = 0; attempt < 5 && grabbed == TcErrDataMissing; ++attempt)
        grabbed = GrabOne(camera, frame);
    ASSERT_EQ(grabbed, TcErrNone);
    uint32_t port = ReadRegister(camera, 0x0D00);
    ASSERT_EQ(TcCameraClose(camera), TcErrNone);
    camera = nullptr;
    capture.stop();
    capture.decodeGvspOn(port);
    EXPECT_EQ(capture.problems(), "") << "packets tshark reports as malformed or in error";
    for (const char* filter :
         {"gvsp.format == 1", "gvsp.format == 3", "gvcp.cmd.command == 0x0040"})
        EXPECT_GT(capture.count(filter), 0) << "nothing decoded as " << filter;
}

} // namespace
