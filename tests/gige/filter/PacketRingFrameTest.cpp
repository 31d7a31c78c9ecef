// What the engine reads out of one frame off the ring: the stream's UDP
// payload, or nothing, whatever the frame claims.
#include "gige/filter/PacketRingFrame.h"

#include <gtest/gtest.h>

#include "EthernetFrames.h"

using namespace ringtest;

namespace {

// Checks TcRingDatagram on frames made by EthernetFrame: it must find the UDP payload of a whole
// datagram from the matched sender to the matched port, and refuse the rest. Each case starts from
// the valid shape of Stream and changes one field, so a refusal can be put down to that field. The
// last test cuts a valid frame at every length short of the whole.
constexpr uint8_t kHost[6] = {0x02, 0, 0, 0, 0, 1};
constexpr uint8_t kCamera[6] = {0x02, 0, 0, 0, 0, 2};
constexpr uint32_t kCameraIp = 0x0A4F0202;
constexpr uint32_t kHostIp = 0x0A4F0201;
constexpr uint16_t kPort = 50000;
const sTcRingMatch kMatch{kCameraIp, kPort};

sFrameShape Stream()
{
    sFrameShape shape;
    shape.source = kCameraIp;
    shape.destination = kHostIp;
    shape.destinationPort = kPort;
    return shape;
}

struct sCase {
    const char* name;
    void (*change)(sFrameShape&);
    bool taken;
};

// Seven header words mean 28 bytes, so the payload starts 8 bytes later than usual and the header
// length must be honoured. A length skew of 1 claims a single byte more than is there, the
// smallest lie that would cause a read past the end.
const sCase kCases[] = {
    {"the stream's datagram", [](sFrameShape&) {}, true},
    {"with IPv4 options", [](sFrameShape& s) { s.headerWords = 7; }, true},
    {"another sender", [](sFrameShape& s) { s.source = kCameraIp + 1; }, false},
    {"another port", [](sFrameShape& s) { s.destinationPort = kPort + 1; }, false},
    {"not UDP", [](sFrameShape& s) { s.protocol = 6; }, false},
    {"first fragment", [](sFrameShape& s) { s.fragment = 0x2000; }, false},
    {"later fragment", [](sFrameShape& s) { s.fragment = 0x0010; }, false},
    {"VLAN tag", [](sFrameShape& s) { s.vlanTag = true; }, false},
    {"header length under 20", [](sFrameShape& s) { s.headerWords = 4; }, false},
    {"total length past the frame", [](sFrameShape& s) { s.totalLengthSkew = 1; }, false},
    {"UDP length past the datagram", [](sFrameShape& s) { s.udpLengthSkew = 1; }, false},
    {"UDP length under its header", [](sFrameShape& s) { s.udpLength = 4; }, false},
};

TEST(PacketRingFrame, TakesOnlyTheStreamsWholeDatagrams)
{
    const tBytes payload = gvsptest::Leader(3);
    for (const sCase& c : kCases) {
        sFrameShape shape = Stream();
        c.change(shape);
        tBytes frame = EthernetFrame(kHost, kCamera, shape, payload);
        const uint8_t* got = nullptr;
        uint32_t length = 0;
        ASSERT_EQ(
            TcRingDatagram(frame.data(), static_cast<uint32_t>(frame.size()), kMatch, got, length),
            c.taken)
            << c.name;
        if (c.taken) {
            // Compares start and length together: a wrong header length would shift the bytes, a
            // wrong UDP length would change their number.
            EXPECT_EQ(tBytes(got, got + length), payload) << c.name;
        }
    }
}

TEST(PacketRingFrame, NeverReadsPastACutFrame)
{
    const tBytes frame = EthernetFrame(kHost, kCamera, Stream(), gvsptest::Leader(3));
    // Begins with an empty frame and stops one byte short of the whole one, which would rightly be
    // taken.
    for (size_t cut = 0; cut < frame.size(); ++cut) {
        // Exact-size copies, so that AddressSanitizer sees any read past them.
        std::vector<uint8_t> shorter(frame.begin(), frame.begin() + static_cast<long>(cut));
        const uint8_t* got = nullptr;
        uint32_t length = 0;
        EXPECT_FALSE(
            TcRingDatagram(shorter.data(), static_cast<uint32_t>(cut), kMatch, got, length))
            << "cut at " << cut;
    }
}

} // namespace
