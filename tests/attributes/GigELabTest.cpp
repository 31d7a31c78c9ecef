// The "/GigE" group of a simulated camera through the public interface:
// the settings the library holds, the stream settings and the addresses.
#include <gtest/gtest.h>

#include <string>

#include "LabSupport.h"

using namespace std::chrono_literals;
using tessra::test::NetLab;

namespace {

// Drives the stream, heartbeat and address settings of a started simulated camera through the
// public calls, and compares the answers with the camera's registers where there is one behind the
// setting. SetUp starts the camera for every test, so no test relies on another. Refused values
// are followed by a look at what must have stayed the same.
class GigELab : public labsupport::OneCameraLab {
protected:
    void SetUp() override { Start("mono"); }

    // Uses EXPECT because a fatal ASSERT cannot stand in a function that returns a value; a failed
    // call is recorded and the test goes on.
    uint32_t Maximum(const char* name)
    {
        uint32_t min = 0;
        uint32_t max = 0;
        EXPECT_EQ(TcAttrRangeUint32(camera, name, &min, &max), TcErrNone) << name;
        return max;
    }
};

} // namespace

TEST_F(GigELab, MulticastAddressTakesOnlyAGroupExceptItsCurrentValue)
{
    struct Case {
        const char* text;
        eTcError expected;
        const char* after;
    };
    const Case cases[] = {
        {"239.255.0.1", TcErrNone, "239.255.0.1"}, // the starting group
        {"192.168.77.20", TcErrOutOfRange, "239.255.0.1"},
        {"240.0.0.1", TcErrOutOfRange, "239.255.0.1"},
        {"no address", TcErrOutOfRange, "239.255.0.1"},
        {"224.0.0.0", TcErrNone, "224.0.0.0"},
        {"239.255.255.255", TcErrNone, "239.255.255.255"},
        {"223.255.255.255", TcErrOutOfRange, "239.255.255.255"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TcAttrStringSet(camera, "MulticastIPAddress", c.text), c.expected) << c.text;
        EXPECT_EQ(Text("MulticastIPAddress"), c.after) << c.text;
    }
}

TEST_F(GigELab, StreamSettingsRefuseChangesWhileCapturing)
{
    uint32_t size = Number("PacketSize");
    ASSERT_EQ(TcCaptureStart(camera), TcErrNone);
    // The error depends on the setting: the packet size answers TcErrBadSequence, the multicast
    // settings TcErrForbidden.
    EXPECT_EQ(TcAttrUint32Set(camera, "PacketSize", 1000), TcErrBadSequence);
    EXPECT_EQ(TcAttrEnumSet(camera, "MulticastEnable", "On"), TcErrForbidden);
    EXPECT_EQ(TcAttrStringSet(camera, "MulticastIPAddress", "239.1.1.1"), TcErrForbidden);
    // The packet size is in the low 16 bits of this register, so the upper half is masked off
    // before comparing.
    EXPECT_EQ(Register(0xD04) & 0xFFFF, size);

    ASSERT_EQ(TcCaptureEnd(camera), TcErrNone);
    EXPECT_EQ(TcAttrUint32Set(camera, "PacketSize", 1000), TcErrNone);
    EXPECT_EQ(Register(0xD04) & 0xFFFF, 1000u);
    EXPECT_EQ(TcAttrEnumSet(camera, "MulticastEnable", "On"), TcErrNone);
}

TEST_F(GigELab, BandwidthLimitFollowsThePacketSize)
{
    ASSERT_EQ(TcAttrUint32Set(camera, "PacketSize", 1000), TcErrNone);
    uint32_t small = Maximum("StreamBytesPerSecond");
    // The upper limit is the camera's own register, so it has to be read anew after each packet
    // size and not remembered from the first.
    EXPECT_EQ(small, Register(0x11140));
    ASSERT_EQ(TcAttrUint32Set(camera, "PacketSize", 8000), TcErrNone);
    uint32_t large = Maximum("StreamBytesPerSecond");
    EXPECT_EQ(large, Register(0x11140));
    EXPECT_GT(large, small);
    EXPECT_EQ(TcAttrUint32Set(camera, "StreamBytesPerSecond", large + 1), TcErrOutOfRange);
}

TEST_F(GigELab, HeartbeatTimeoutOutOfRangeLeavesTheControlChannelAlone)
{
    uint32_t timeout = Number("HeartbeatTimeout");
    uint32_t interval = Number("HeartbeatInterval");
    // Tries zero and the values just beyond either end of 500 to 3600000. The interval is checked
    // too, since a refused timeout must not have changed it on the way.
    for (uint32_t refused : {0u, 499u, 3600001u}) {
        EXPECT_EQ(TcAttrUint32Set(camera, "HeartbeatTimeout", refused), TcErrOutOfRange) << refused;
        EXPECT_EQ(Number("HeartbeatInterval"), interval) << refused;
        EXPECT_EQ(Register(0x938), timeout) << refused;
    }
    ASSERT_EQ(TcAttrUint32Set(camera, "HeartbeatTimeout", 10000), TcErrNone);
    // Compares with the attribute and not with 10000, so the check is that library and camera
    // agree.
    EXPECT_EQ(Register(0x938), Number("HeartbeatTimeout"));
}

TEST_F(GigELab, RetriesOutsideOneToAHundredAreRefused)
{
    uint32_t retries = Number("GvcpRetries");
    EXPECT_EQ(TcAttrUint32Set(camera, "GvcpRetries", 0), TcErrOutOfRange);
    EXPECT_EQ(TcAttrUint32Set(camera, "GvcpRetries", 101), TcErrOutOfRange);
    EXPECT_EQ(Number("GvcpRetries"), retries);
    ASSERT_EQ(TcAttrUint32Set(camera, "GvcpRetries", 7), TcErrNone);
    EXPECT_EQ(Number("GvcpRetries"), 7u);
}

TEST_F(GigELab, AddressesShowTheCameraAndTheHostAdapter)
{
    // Works on a copy, turning the colons into the dashes the library writes.
    std::string mac = sim.mac;
    for (char& c : mac)
        if (c == ':')
            c = '-';
    EXPECT_EQ(Text("DeviceEthAddress"), mac);
    EXPECT_EQ(Text("DeviceIPAddress"), sim.ip);
    EXPECT_EQ(Text("HostIPAddress"), NetLab::hostAddress());
    // The host's address is not known beforehand, so only its form is checked: six pairs of digits
    // and five separators make 17 characters.
    EXPECT_EQ(Text("HostEthAddress").size(), 17u);
}
