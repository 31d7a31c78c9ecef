// The simulated camera's GVCP side, driven in-process: bytes in, bytes out.
// Expected bytes are written out by hand here, not built with the
// simulator's own encoders.
#include "CameraModel.h"
#include "Maker.h"
#include "Registers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace camsim {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The casts keep the low 16 bits of v and drop the rest, so 0x12345 becomes the bytes 23 45. be32
// relies on two calls in high, low order.
void be16(Bytes& b, std::uint32_t v)
{
    b.push_back(static_cast<std::uint8_t>(v >> 8));
    b.push_back(static_cast<std::uint8_t>(v));
}

void be32(Bytes& b, std::uint32_t v)
{
    be16(b, v >> 16);
    be16(b, v & 0xFFFF);
}

// There is no bounds check, so at + 3 must lie inside b; callers assert the answer size first
// where they go on to read its payload. The first three bytes are widened to 32 bits before the
// shift, because a byte of 0x80 or more moved up by 24 would not fit a signed int.
std::uint32_t word(const Bytes& b, std::size_t at)
{
    return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) |
           (std::uint32_t{b[at + 2]} << 8) | b[at + 3];
}

// In an answer's 8-byte header this reads the status at 0, the answer code at 2, the payload
// length at 4 and the echoed id at 6.
std::uint16_t half(const Bytes& b, std::size_t at)
{
    return static_cast<std::uint16_t>((b[at] << 8) | b[at + 1]);
}

// Puts the 8-byte header in front of the payload: key 0x42, flags, code, payload length without
// the header, id. A read of one register with id 9 starts 42 01 00 80 00 04 00 09. Bit 0 of the
// flags asks for an acknowledge.
Bytes command(std::uint8_t flags, std::uint16_t code, std::uint16_t id, const Bytes& payload)
{
    Bytes b = {0x42, flags};
    be16(b, code);
    be16(b, static_cast<std::uint32_t>(payload.size()));
    be16(b, id);
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
}

// Keeps the hook arguments in call order, so a test can check how often a hook fired as well as
// with what.
struct Recorder : ModelHooks {
    std::vector<std::uint32_t> tests;
    std::vector<ResendRequest> resends;
    std::vector<bool> acquisition;
    std::vector<std::uint32_t> addresses;
    void onTestPacket(std::uint32_t size) override { tests.push_back(size); }
    void onResend(const ResendRequest& r) override { resends.push_back(r); }
    void onAcquisition(bool running) override { acquisition.push_back(running); }
    void onAddressChange(std::uint32_t ip, std::uint32_t, std::uint32_t) override
    {
        addresses.push_back(ip);
    }
};

constexpr Peer kHost{0xC0A84D01, 50000};  // 192.168.77.1
constexpr Peer kOther{0xC0A84D02, 50001}; // another host on the segment
constexpr Peer kForeign{0x0A000001, 50002};

class ModelTest : public ::testing::Test {
protected:
    // The default argument lets a plain TEST_F build the fixture without parameters, while derived
    // fixtures pass another profile name and keep the same identity, so the expected MAC, serial
    // number and address hold for all of them.
    explicit ModelTest(const char* profileName = "mono")
    {
        Profile p;
        findProfile(profileName, p);
        Identity identity;
        identity.mac = MacAddress{{0x02, 0x54, 0x43, 0x00, 0x00, 0x07}};
        identity.ip = 0xC0A84D0B;
        identity.netmask = 0xFFFFFF00;
        identity.serialNumber = 7;
        identity.userName = "left";
        model = std::make_unique<CameraModel>(p, identity);
        // The model gets a bare pointer to the recorder, so hooks has to stay alive as long as the
        // model may call it.
        model->setHooks(&hooks);
    }

    // Sends one command and returns the only answer (empty when none).
    Datagram send(const Bytes& datagram, const Peer& from = kHost)
    {
        std::vector<Datagram> out;
        // The model takes its time from this argument. A test moves time by adding to now, and the
        // change takes effect with the next command or tick.
        model->handle(datagram.data(), datagram.size(), from, now, out);
        // More than one answer is reported as a failure, but the test carries on with the first
        // one.
        EXPECT_LE(out.size(), 1u);
        return out.empty() ? Datagram{} : out.front();
    }

    // Returns the status of a single-register write, or 0xFFFF when no full header came back,
    // which differs from the statuses these tests expect.
    std::uint16_t writeReg(std::uint32_t address, std::uint32_t value, const Peer& from = kHost)
    {
        Bytes p;
        be32(p, address);
        be32(p, value);
        const Datagram d = send(command(1, 0x82, ++id, p), from);
        return d.bytes.size() >= 8 ? half(d.bytes, 0) : 0xFFFF;
    }

    // value changes only when the answer is exactly 12 bytes, the header plus one register. After
    // a refused read it still holds what the caller had in it.
    std::uint16_t readReg(std::uint32_t address, std::uint32_t& value, const Peer& from = kHost)
    {
        Bytes p;
        be32(p, address);
        const Datagram d = send(command(1, 0x80, ++id, p), from);
        if (d.bytes.size() == 12)
            value = word(d.bytes, 8);
        return d.bytes.size() >= 8 ? half(d.bytes, 0) : 0xFFFF;
    }

    // A failed ASSERT here leaves this helper but not the calling test, which then runs on without
    // control, so later 0x8006 statuses can follow from this failure.
    void takeControl() { ASSERT_EQ(writeReg(reg::kPrivilege, 2), 0); }

    // Declared before model, so it is destroyed after it and the pointer given to setHooks stays
    // valid for the model's whole life.
    Recorder hooks;
    std::unique_ptr<CameraModel> model;
    // Counts in the same unit as the heartbeat timeout, which is 3000 by default.
    std::uint64_t now = 1000;
    std::uint16_t id = 0;
};

TEST_F(ModelTest, DiscoveryAnswerCarriesIdentity)
{
    const Datagram d = send(command(0x11, 0x0002, 0x1234, {}));
    ASSERT_EQ(d.bytes.size(), 8u + 248u);
    EXPECT_EQ(half(d.bytes, 0), 0);      // status
    EXPECT_EQ(half(d.bytes, 2), 0x0003); // answer
    EXPECT_EQ(half(d.bytes, 4), 248);
    EXPECT_EQ(half(d.bytes, 6), 0x1234);
    // Skips the answer header, so the offsets added to p below are positions within the 248-byte
    // payload.
    const std::size_t p = 8;
    EXPECT_EQ(half(d.bytes, p + 10), kVendorOuiHigh);
    // The address 02:54:43:00:00:07 is split after two bytes: 0x0254 is the high half checked
    // above, and 0x43000007 is the low word.
    EXPECT_EQ(word(d.bytes, p + 12), 0x43000007u);
    EXPECT_NE(word(d.bytes, p + 12) & kVendorOuiMask, 0u);
    EXPECT_EQ(word(d.bytes, p + 36), 0xC0A84D0Bu);
    EXPECT_EQ(word(d.bytes, p + 52), 0xFFFFFF00u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&d.bytes[p + 104])), "TS-1360M GigE mono");
    // Takes exactly 14 characters, so this comparison does not depend on a terminator. Serial
    // number 7 shows up padded to five digits.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&d.bytes[p + 216]), 14), "02-1360A-00007");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&d.bytes[p + 232])), "left");
    // The request allowed a broadcast answer (0x10 in the flags), but the host shares the camera's
    // subnet, so the answer goes out by unicast.
    EXPECT_FALSE(d.broadcast);
}

TEST_F(ModelTest, ForeignSubnetHostIsAnsweredByBroadcastOnlyWhenAllowed)
{
    // The two requests differ in flag 0x10 and the id. With 0x11 the sender permits a broadcast
    // answer, with 0x01 it does not.
    EXPECT_TRUE(send(command(0x11, 0x0002, 1, {}), kForeign).broadcast);
    EXPECT_FALSE(send(command(0x01, 0x0002, 2, {}), kForeign).broadcast);
}

TEST_F(ModelTest, MalformedOrUnacknowledgedCommandsGetNoAnswer)
{
    // The third case announces 8 payload bytes while only 4 follow. The last is a well-formed
    // register read apart from bit 0 of its flags being clear.
    const Bytes cases[] = {
        {0x42, 0x11, 0x00, 0x02, 0x00, 0x00, 0x00},                   // short header
        {0x43, 0x11, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01},             // wrong key
        {0x42, 0x01, 0x00, 0x80, 0x00, 0x08, 0x00, 0x01, 0, 0, 0, 0}, // length beyond datagram
        command(0x00, 0x0080, 5, {0, 0, 0x0A, 0x00}),                 // no acknowledge asked for
    };
    for (const auto& c : cases)
        EXPECT_TRUE(send(c).bytes.empty());
}

TEST_F(ModelTest, ReadRegAnswersSeveralRegistersInOrder)
{
    // Nobody has taken control here, so the test also shows that reads need none; the privilege
    // register accordingly reads 0.
    Bytes p;
    for (std::uint32_t a :
         {reg::kMacLow, reg::kPrivilege, reg::kHeartbeatTimeout, reg::kSensorWidth})
        be32(p, a);
    const Datagram d = send(command(1, 0x80, 9, p));
    ASSERT_EQ(d.bytes.size(), 8u + 16u);
    EXPECT_EQ(half(d.bytes, 2), 0x0081);
    EXPECT_EQ(word(d.bytes, 8), 0x43000007u);
    EXPECT_EQ(word(d.bytes, 12), 0u);
    EXPECT_EQ(word(d.bytes, 16), 3000u);
    EXPECT_EQ(word(d.bytes, 20), 1360u);
}

TEST_F(ModelTest, RegisterAccessStatuses)
{
    takeControl();
    // Acquisition must be running before the table is tried, since the two 0x8007 rows depend on
    // it. The other rows get the same status as they would from their own fault.
    ASSERT_EQ(writeReg(reg::kAcqCommand, 1), 0);
    struct Case {
        const char* what;
        std::uint32_t address, value;
        Peer from;
        std::uint16_t status;
    } cases[] = {
        {"unknown register", 0x00FFFFF0, 1, kHost, 0x8003},
        {"read-only register", reg::kSensorWidth, 1, kHost, 0x8004},
        {"misaligned address", reg::kHeartbeatTimeout + 2, 1, kHost, 0x8005},
        {"not the controller", reg::kHeartbeatTimeout, 5000, kOther, 0x8006},
        {"geometry while acquiring", reg::kWidth, 640, kHost, 0x8007},
        {"format not offered", reg::kPixelFormat, 0x02180014, kHost, 0x8007},
        {"accepted", reg::kHeartbeatTimeout, 6000, kHost, 0},
    };
    // All writes go to one model in table order, so the accepted heartbeat value at the end is
    // written after the refusals.
    for (const auto& c : cases)
        EXPECT_EQ(writeReg(c.address, c.value, c.from), c.status) << c.what;
    ASSERT_EQ(writeReg(reg::kAcqCommand, 0), 0);
    // The same write gave 0x8007 during acquisition and gives 0x8002 now. The busy check therefore
    // comes before the value check, and a host cannot tell an unsupported format until acquisition
    // stops.
    EXPECT_EQ(writeReg(reg::kPixelFormat, 0x02180014), 0x8002);
    // One above the sensor width of 1360, the smallest width that has to be refused.
    EXPECT_EQ(writeReg(reg::kWidth, 1361), 0x8002);
    EXPECT_EQ(writeReg(reg::kWidth, 1280), 0);
    std::uint32_t bytes = 0;
    EXPECT_EQ(readReg(reg::kFrameBytes, bytes), 0);
    // The frame size is derived from the geometry: after the accepted write it is 1280 * 1024 =
    // 1310720 at one byte per pixel, without a write to the register itself.
    EXPECT_EQ(bytes, 1280u * 1024u);
}

TEST_F(ModelTest, WriteRegStopsAtFirstFailureAndReportsIndex)
{
    takeControl();
    Bytes p;
    be32(p, reg::kHeartbeatTimeout);
    be32(p, 5000);
    be32(p, reg::kSensorWidth); // read-only
    be32(p, 1);
    be32(p, reg::kStreamPort);
    be32(p, 1234);
    const Datagram d = send(command(1, 0x82, 3, p));
    ASSERT_EQ(d.bytes.size(), 12u);
    EXPECT_EQ(half(d.bytes, 0), 0x8004);
    // The index counts the pairs written before the failure: pair 0 succeeded and pair 1 failed,
    // giving 1.
    EXPECT_EQ(half(d.bytes, 10), 1); // one register written
    // A failing command is not rolled back. The write before the failure stays in force, and the
    // stream port after it keeps its 0.
    EXPECT_EQ(model->registers().get(reg::kHeartbeatTimeout), 5000u);
    EXPECT_EQ(model->registers().get(reg::kStreamPort), 0u);
}

TEST_F(ModelTest, MemoryAccessLimits)
{
    takeControl();
    // The request is the address, 16 zero bits and a 16-bit byte count. A good answer repeats the
    // address before the data, so the data starts at byte 12.
    auto readMem = [&](std::uint32_t address, std::uint16_t count) {
        Bytes p;
        be32(p, address);
        be16(p, 0);
        be16(p, count);
        return send(command(1, 0x84, ++id, p));
    };
    Datagram d = readMem(reg::kModelName, 32);
    ASSERT_EQ(d.bytes.size(), 8u + 4u + 32u);
    EXPECT_EQ(word(d.bytes, 8), reg::kModelName);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&d.bytes[12])), "TS-1360M GigE mono");
    EXPECT_EQ(half(readMem(reg::kInfoBlock, 536).bytes, 0), 0x8003); // runs past the block
    EXPECT_EQ(half(readMem(reg::kInfoBlock, 256).bytes, 0), 0);
    // 536 bytes got 0x8003 for the range, while 540 gets 0x8002, so a count that is too large is
    // refused as a bad parameter before the end of the block matters.
    EXPECT_EQ(half(readMem(reg::kInfoBlock, 540).bytes, 0), 0x8002);
    EXPECT_EQ(half(readMem(reg::kModelName + 2, 8).bytes, 0), 0x8005);

    Bytes name;
    be32(name, reg::kUserName);
    // The explicit length of 16 is needed because a string built from the literal alone would end
    // at the first zero byte. The ten letters and six zeros fill a write that is a multiple of
    // four bytes, and the name is later read back without the padding.
    for (char c : std::string("camera-two\0\0\0\0\0\0", 16))
        name.push_back(static_cast<std::uint8_t>(c));
    d = send(command(1, 0x86, ++id, name));
    EXPECT_EQ(half(d.bytes, 0), 0);
    EXPECT_EQ(half(d.bytes, 2), 0x0087);
    EXPECT_EQ(model->userName(), "camera-two");
    // The write is aligned and comes from the controller, so 0x8004 can be put down to the model
    // name being read-only.
    Bytes protectedWrite;
    be32(protectedWrite, reg::kModelName);
    be32(protectedWrite, 0x41414141);
    EXPECT_EQ(half(send(command(1, 0x86, ++id, protectedWrite)).bytes, 0), 0x8004);
}

TEST_F(ModelTest, ControlBelongsToOneHostUntilReleased)
{
    std::uint32_t value = 0;
    EXPECT_EQ(writeReg(reg::kHeartbeatTimeout, 5000), 0x8006); // nobody controls yet
    takeControl();
    EXPECT_EQ(writeReg(reg::kPrivilege, 2, kOther), 0x8006);
    EXPECT_EQ(readReg(reg::kPrivilege, value, kOther), 0); // reads are open
    EXPECT_EQ(value, 2u);
    // Writing 0 gives control up at once. The other host's next request, refused a moment ago,
    // then succeeds without any time passing.
    EXPECT_EQ(writeReg(reg::kPrivilege, 0), 0);
    EXPECT_EQ(writeReg(reg::kPrivilege, 2, kOther), 0);
    EXPECT_EQ(model->controller(), kOther);
}

TEST_F(ModelTest, ControlLapsesWithoutHeartbeat)
{
    takeControl();
    ASSERT_EQ(writeReg(reg::kStreamPort, 4000), 0);
    std::uint32_t value = 0;
    // The clock runs 1000, 3900, 6800, 9900. At 6800 control is 5800 old but the last command is
    // only 2900 back, so surviving that tick shows that the read renewed it.
    now += 2900;
    ASSERT_EQ(readReg(reg::kPrivilege, value), 0); // a command from the controller is a heartbeat
    now += 2900;
    model->tick(now);
    EXPECT_TRUE(model->hasController());
    now += 3100;
    // At 9900 the last command lies 6000 back, beyond the timeout of 3000. The tick before did not
    // count as a heartbeat.
    model->tick(now);
    EXPECT_FALSE(model->hasController());
    EXPECT_EQ(model->registers().get(reg::kPrivilege), 0u);
    EXPECT_EQ(model->registers().get(reg::kStreamPort), 0u); // the stream channel closes with it
    EXPECT_EQ(writeReg(reg::kPrivilege, 2, kOther), 0);
}

TEST_F(ModelTest, ForeignControlHoldsUntilReleased)
{
    model->takeControlForeign();
    // More than thirty heartbeat periods go by without a command, yet control taken this way does
    // not lapse; it takes releaseControl to end it.
    now += 100000;
    EXPECT_EQ(writeReg(reg::kPrivilege, 2), 0x8006);
    model->releaseControl();
    EXPECT_EQ(writeReg(reg::kPrivilege, 2), 0);
}

TEST_F(ModelTest, StreamSetupFollowsItsRegisters)
{
    takeControl();
    ASSERT_EQ(writeReg(reg::kStreamDestination, 0xEF4D0001), 0); // 239.77.0.1
    ASSERT_EQ(writeReg(reg::kStreamPort, 5000), 0);
    ASSERT_EQ(writeReg(reg::kStreamPacketSize, 9000), 0);
    ASSERT_EQ(writeReg(reg::kStreamPacketDelay, 25000), 0); // ticks of the 1 GHz clock
    ASSERT_EQ(writeReg(reg::kStreamBytesPerSecond, 60'000'000), 0);
    // This is a copy of the settings at this moment, so later register writes do not show in s.
    // The multicast check after the new destination has to call stream() again.
    const StreamSetup s = model->stream();
    EXPECT_TRUE(s.enabled());
    EXPECT_TRUE(s.multicast());
    EXPECT_EQ(s.port, 5000);
    EXPECT_EQ(s.packetSize, 9000u);
    EXPECT_EQ(s.packetDelayNs, 25000u);
    EXPECT_EQ(s.bytesPerSecond, 60'000'000u);
    ASSERT_EQ(writeReg(reg::kStreamDestination, 0xC0A84D01), 0);
    EXPECT_FALSE(model->stream().multicast());
}

TEST_F(ModelTest, TestPacketAndResendReachTheStreamSide)
{
    takeControl();
    // The top bit fires a test packet and clears itself: 0xF0000FA0 is written, 0x70000FA0 is read
    // back, and the hook gets just the size 4000. The three bits below the top one stay set.
    EXPECT_EQ(writeReg(reg::kStreamPacketSize, 0xF0000000u | 4000), 0);
    ASSERT_EQ(hooks.tests.size(), 1u);
    EXPECT_EQ(hooks.tests[0], 4000u);
    EXPECT_EQ(model->registers().get(reg::kStreamPacketSize), 0x70000000u | 4000);
    EXPECT_EQ(writeReg(reg::kStreamPacketSize, 0xF0000000u | 20000),
              0); // tried; the network decides
    EXPECT_EQ(hooks.tests.back(), 20000u);
    // Without the top bit the same 20000 is a lasting stream setting and is held to a limit that
    // the test packet was spared.
    EXPECT_EQ(writeReg(reg::kStreamPacketSize, 20000), 0x8002); // but never streamed at that size

    // After two zero bytes come the block id 0x1234, the first packet 5 and the last packet 0x102.
    const Bytes resend = {0, 0, 0x12, 0x34, 0, 0, 0, 5, 0, 0, 0x01, 0x02};
    EXPECT_TRUE(send(command(0, 0x40, 77, resend)).bytes.empty()); // never acknowledged
    ASSERT_EQ(hooks.resends.size(), 1u);
    EXPECT_EQ(hooks.resends[0].blockId, 0x1234);
    EXPECT_EQ(hooks.resends[0].firstPacket, 5u);
    EXPECT_EQ(hooks.resends[0].lastPacket, 0x102u);
}

TEST_F(ModelTest, SingleFrameAcquisitionEndsAfterOneFrame)
{
    takeControl();
    ASSERT_EQ(writeReg(reg::kAcqMode, 2), 0);
    ASSERT_EQ(writeReg(reg::kAcqCommand, 1), 0);
    EXPECT_TRUE(model->acquiring());
    // Reporting the frame as sent ends acquisition in mode 2. The hook sees false although the
    // host wrote no stop command.
    model->frameSent();
    EXPECT_FALSE(model->acquiring());
    EXPECT_EQ(hooks.acquisition, (std::vector<bool>{true, false}));
}

// Builds the 40-byte payload shared by the address query and the address change: MAC halves,
// flags, then address, mask and a zero word, twice over. With the header that makes 48 bytes, the
// same length as the answers.
Bytes ipBlock(const MacAddress& mac, std::uint32_t flags, std::uint32_t ip, std::uint32_t mask)
{
    Bytes b;
    be16(b, 0);
    be16(b, mac.high());
    be32(b, mac.low());
    be32(b, 0);
    be32(b, flags);
    // The zeros need the u suffix, since a braced list in a range-based for must have one element
    // type.
    for (std::uint32_t v : {ip, mask, 0u, ip, mask, 0u})
        be32(b, v);
    return b;
}

TEST_F(ModelTest, IpConfigurationIsAddressedByHardwareAddress)
{
    const MacAddress other{{0x02, 0x54, 0x43, 0, 0, 9}};
    // This block names a MAC ending in 9 while the camera's ends in 7, so the camera must stay
    // silent and leave the answer to the device addressed.
    EXPECT_TRUE(send(command(1, 0x9000, 1, ipBlock(other, 0, 0, 0)), kForeign).bytes.empty());

    Datagram d = send(command(1, 0x9000, 2, ipBlock(model->mac(), 0, 0, 0)), kForeign);
    ASSERT_EQ(d.bytes.size(), 48u);
    EXPECT_EQ(half(d.bytes, 2), 0x9001);
    // Unlike discovery, this answer is broadcast to a foreign host although the request did not
    // set flag 0x10.
    EXPECT_TRUE(d.broadcast);
    EXPECT_EQ(word(d.bytes, 8 + 16), 0xC0A84D0Bu);

    d = send(command(1, 0x9002, 3, ipBlock(model->mac(), 1, 0x0A00000B, 0xFFFFFF00)), kForeign);
    ASSERT_EQ(d.bytes.size(), 48u);
    EXPECT_EQ(half(d.bytes, 2), 0x9003);
    EXPECT_EQ(hooks.addresses, (std::vector<std::uint32_t>{0x0A00000B}));
    EXPECT_EQ(model->address(), 0x0A00000Bu);
    // Now on the host's subnet: answered by unicast.
    EXPECT_FALSE(send(command(0x11, 0x0002, 4, {}), kForeign).broadcast);
}

TEST_F(ModelTest, WithoutConcatenationOnlyTheFirstRegisterIsServed)
{
    std::uint32_t capability = 0;
    ASSERT_EQ(readReg(reg::kGvcpCapability, capability), 0);
    EXPECT_EQ(capability & 0x1u, 0x1u); // a camera serves several registers by default
    model->setConcatenation(false);
    ASSERT_EQ(readReg(reg::kGvcpCapability, capability), 0);
    EXPECT_EQ(capability & 0x1u, 0u);
    EXPECT_EQ(capability & 0x4u, 0x4u); // the other bits stay

    Bytes addresses;
    for (std::uint32_t a : {reg::kMacLow, reg::kHeartbeatTimeout, reg::kSensorWidth})
        be32(addresses, a);
    Datagram d = send(command(1, 0x80, 20, addresses));
    // The two surplus addresses are dropped without an error status, so a host has to notice from
    // the length that it got one value for three requests.
    ASSERT_EQ(d.bytes.size(), 8u + 4u); // status 0, one value
    EXPECT_EQ(half(d.bytes, 0), 0);
    EXPECT_EQ(half(d.bytes, 4), 4);
    EXPECT_EQ(word(d.bytes, 8), 0x43000007u);

    takeControl();
    Bytes writes;
    for (std::uint32_t a : {reg::kHeartbeatTimeout, reg::kStreamPort}) {
        be32(writes, a);
        be32(writes, a == reg::kStreamPort ? 1234 : 5000);
    }
    d = send(command(1, 0x82, 21, writes));
    ASSERT_EQ(d.bytes.size(), 12u);
    EXPECT_EQ(half(d.bytes, 0), 0);
    // The dropped second write shows only in this count of 1 for two pairs, as the status is 0.
    EXPECT_EQ(half(d.bytes, 10), 1); // only the first acknowledged
    EXPECT_EQ(model->registers().get(reg::kHeartbeatTimeout), 5000u);
    EXPECT_EQ(model->registers().get(reg::kStreamPort), 0u);

    model->setConcatenation(true);
    ASSERT_EQ(readReg(reg::kGvcpCapability, capability), 0);
    EXPECT_EQ(capability & 0x1u, 0x1u);
    // Sends the same two pairs again. Control is still held because the clock has not moved, so
    // the switch is what makes the second pair count.
    d = send(command(1, 0x82, 22, writes));
    EXPECT_EQ(half(d.bytes, 10), 2);
    EXPECT_EQ(model->registers().get(reg::kStreamPort), 1234u);
}

// A camera with a bandwidth mode paces by the byte rate, the packet delay or
// both, as the mode says; without the mode both count.
class StreamSettingsTest : public ModelTest {
protected:
    StreamSettingsTest() : ModelTest("trigger-features") {}
};

TEST_F(StreamSettingsTest, BandwidthModeChoosesWhatPacesTheStream)
{
    takeControl();
    ASSERT_EQ(writeReg(reg::kStreamPacketDelay, 25000), 0);
    ASSERT_EQ(writeReg(reg::kStreamBytesPerSecond, 60'000'000), 0);
    // A 0 in the expected values means that this setting does not pace the stream in that mode.
    // Both registers keep their contents: the byte rate hidden by mode 1 is back in mode 2 without
    // being written again.
    const struct {
        std::uint32_t mode;
        std::uint64_t bytesPerSecond, packetDelayNs;
    } cases[] = {
        {0, 60'000'000, 0}, // "StreamBytesPerSecond"
        {1, 0, 25000},      // "SCPD"
        {2, 60'000'000, 25000},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(writeReg(reg::kBandwidthMode, c.mode), 0);
        const StreamSetup s = model->stream();
        EXPECT_EQ(s.bytesPerSecond, c.bytesPerSecond) << c.mode;
        EXPECT_EQ(s.packetDelayNs, c.packetDelayNs) << c.mode;
    }
}

class BayerTest : public ModelTest {
protected:
    BayerTest() : ModelTest("bayer") {}
};

TEST_F(BayerTest, BinningShrinksTheImageLimits)
{
    takeControl();
    // This position is valid at full width but lies beyond the binned image, so the binning write
    // below has to pull it in.
    ASSERT_EQ(writeReg(reg::kRegionX, 1000), 0);
    EXPECT_EQ(writeReg(reg::kBinningX, 2), 0x8002); // bit 2 (3x) not offered
    // The register holds the factor minus one: 1 selects 2x and 3 selects 4x.
    ASSERT_EQ(writeReg(reg::kBinningX, 1), 0);      // 2x
    std::uint32_t value = 0;
    EXPECT_EQ(readReg(reg::kMaxWidth, value), 0);
    // 1360 / 2 = 680. The current width of 1360 is cut to the new limit, and the region start of
    // 1000 is cut to 679, the last column.
    EXPECT_EQ(value, 680u);
    EXPECT_EQ(readReg(reg::kWidth, value), 0);
    EXPECT_EQ(value, 680u);
    EXPECT_EQ(readReg(reg::kRegionX, value), 0);
    EXPECT_EQ(value, 679u);
    EXPECT_EQ(model->geometry().binX, 2u);
    ASSERT_EQ(writeReg(reg::kPixelFormat, 0x02180014), 0); // Rgb24
    EXPECT_EQ(readReg(reg::kFrameBytes, value), 0);
    // Three bytes per pixel, and still 1024 lines, since binning was set in the horizontal
    // direction alone.
    EXPECT_EQ(value, 680u * 1024u * 3u);
    EXPECT_EQ(model->registers().get(reg::kSensorInfo), (12u << 8) | 1u);
    ASSERT_EQ(writeReg(reg::kBinningX, 3), 0); // 4x
    EXPECT_EQ(model->geometry().binX, 4u);
    EXPECT_EQ(readReg(reg::kMaxWidth, value), 0);
    EXPECT_EQ(value, 340u);
}

class LoaderTest : public ModelTest {
protected:
    LoaderTest() : ModelTest("loader") {}
};

TEST_F(LoaderTest, AnswersOnlyItsOperations)
{
    EXPECT_TRUE(send(command(0x11, 0x0002, 1, {})).bytes.empty()); // no discovery answer

    // An announcement is not an answer: it starts with the command key 0x42 and flags where an
    // answer has its status. It is 8 header bytes plus 16 of payload.
    const Datagram a = model->loaderAnnouncement(false);
    ASSERT_EQ(a.bytes.size(), 24u);
    EXPECT_EQ(a.bytes[0], 0x42);
    EXPECT_EQ(a.bytes[1], 0x10);
    EXPECT_EQ(half(a.bytes, 2), 0x8800);
    EXPECT_EQ(word(a.bytes, 8), kVendorTag);
    EXPECT_EQ(a.to.port, kGvcpPort);

    // The 16-byte payload holds the vendor tag, the camera's MAC behind two zero bytes, and the
    // parameter. An answer repeats the tag at the start of its own payload.
    auto maker = [&](std::uint16_t code, std::uint32_t parameter, std::uint8_t flags) {
        Bytes p;
        be32(p, kVendorTag);
        be16(p, 0);
        be16(p, model->mac().high());
        be32(p, model->mac().low());
        be32(p, parameter);
        return send(command(flags, code, ++id, p));
    };
    struct Case {
        std::uint16_t code;
        std::uint32_t parameter;
        std::uint16_t answer;
        std::size_t dataBytes;
    } cases[] = {{0x8801, 32, 0x8802, 0},
                 {0x8803, 16, 0x8804, 256},
                 {0x8803, 17, 0x8804, 4},
                 {0x8801, 33, 0x8802, 0}};
    // The code settles the answer code, which is one higher, while for 0x8803 the parameter
    // settles how much data follows: 16 brings 256 bytes and 17 brings 4.
    for (const auto& c : cases) {
        const Datagram d = maker(c.code, c.parameter, 0x01);
        ASSERT_EQ(d.bytes.size(), 8u + 16u + c.dataBytes) << c.parameter;
        EXPECT_EQ(half(d.bytes, 0), 0);
        EXPECT_EQ(half(d.bytes, 2), c.answer);
        EXPECT_EQ(word(d.bytes, 8), kVendorTag);
        // Broadcast is the rule here even for a host on the camera's own subnet, unlike discovery.
        EXPECT_TRUE(d.broadcast);
    }
    const Datagram identity = maker(0x8803, 16, 0x80);
    EXPECT_FALSE(identity.broadcast); // unicast asked for
    // The data begins at byte 24, after the header and the 16 fixed bytes. Its word 4 is 1360 and
    // its word 7 is the serial number from the fixture.
    EXPECT_EQ(word(identity.bytes, 24 + 4 * 4), 1360u);
    EXPECT_EQ(word(identity.bytes, 24 + 7 * 4), 7u);
}

// --- image controls and configuration files ---------------------------------

constexpr std::uint32_t kExposureMode = 0x14104, kExposure = 0x14110, kGainMode = 0x14144,
                        kGain = 0x14150, kBalanceMode = 0x14184, kRed = 0x14190, kBlue = 0x14194;

TEST_F(BayerTest, AutomaticModesMoveValuesOverTimeWithinTheirLimits)
{
    takeControl();
    // The limits are narrowed first, because the range checks below use these numbers. The white
    // balance limits of 80 and 300 are not set here.
    ASSERT_EQ(writeReg(0x1411C, 1000), 0); // exposure auto min, max
    ASSERT_EQ(writeReg(0x14120, 5000), 0);
    ASSERT_EQ(writeReg(0x14154, 2), 0); // gain auto min, max
    ASSERT_EQ(writeReg(0x14158, 20), 0);
    struct Case {
        const char* what;
        std::uint32_t mode;
        std::vector<std::uint32_t> values;
        std::uint32_t lo, hi;
    } cases[] = {
        {"exposure", kExposureMode, {kExposure}, 1000, 5000},
        {"gain", kGainMode, {kGain}, 2, 20},
        {"white balance", kBalanceMode, {kRed, kBlue}, 80, 300},
    };
    auto read = [&](std::uint32_t address) {
        std::uint32_t v = 0;
        EXPECT_EQ(readReg(address, v), 0);
        return v;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(writeReg(c.mode, 2), 0); // Auto
        std::vector<std::uint32_t> last;
        for (std::uint32_t a : c.values)
            last.push_back(read(a));
        for (int round = 0; round < 6; ++round) {
            // Nothing calls tick in this test, so each value has to be brought up to date when it
            // is read. Every step is well below the heartbeat timeout and followed by reads, which
            // keeps control alive.
            now += 200;
            for (std::size_t i = 0; i < c.values.size(); ++i) {
                const std::uint32_t v = read(c.values[i]);
                EXPECT_NE(v, last[i]);
                EXPECT_GE(v, c.lo);
                EXPECT_LE(v, c.hi);
                last[i] = v;
            }
            EXPECT_EQ(read(c.mode), 2u);
        }

        ASSERT_EQ(writeReg(c.mode, 1), 0); // Manual holds still
        // Reads the values again after the switch, so the later comparison starts from what Manual
        // froze and not from the last automatic round.
        for (std::size_t i = 0; i < c.values.size(); ++i)
            last[i] = read(c.values[i]);
        now += 1000;
        for (std::size_t i = 0; i < c.values.size(); ++i)
            EXPECT_EQ(read(c.values[i]), last[i]);

        // The one-time run is still going 100 after the write and has finished by 400, when the
        // mode register falls back to Manual by itself. The value must have moved by then and must
        // hold afterwards.
        ASSERT_EQ(writeReg(c.mode, 3), 0); // AutoOnce
        now += 100;
        EXPECT_EQ(read(c.mode), 3u);
        now += 300;
        EXPECT_EQ(read(c.mode), 1u);
        std::vector<std::uint32_t> settled;
        for (std::size_t i = 0; i < c.values.size(); ++i) {
            settled.push_back(read(c.values[i]));
            EXPECT_NE(settled[i], last[i]);
            EXPECT_GE(settled[i], c.lo);
            EXPECT_LE(settled[i], c.hi);
        }
        now += 1000;
        for (std::size_t i = 0; i < c.values.size(); ++i)
            EXPECT_EQ(read(c.values[i]), settled[i]);
    }
}

TEST_F(BayerTest, MeasuredValuesMoveOnlyWhileTheirModeIsOn)
{
    takeControl();
    struct Case {
        const char* what;
        // The measured register has no mode of its own. The bound 0xFFFFFFFF lets any value
        // through, so for the latency just the movement is checked.
        std::uint32_t mode, on, measured, hi;
    } cases[] = {
        {"DSP latency", 0x140E0, 1, 0x140E4, 0xFFFFFFFFu},
        {"iris video level", 0x14204, 1, 0x14214, 150},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::uint32_t before = 0, after = 0;
        ASSERT_EQ(readReg(c.measured, before), 0);
        now += 500;
        ASSERT_EQ(readReg(c.measured, after), 0);
        EXPECT_EQ(after, before);
        EXPECT_EQ(writeReg(c.measured, 1), 0x8004); // the camera's, not the host's

        ASSERT_EQ(writeReg(c.mode, c.on), 0);
        for (int round = 0; round < 6; ++round) {
            now += 200;
            ASSERT_EQ(readReg(c.measured, after), 0);
            EXPECT_NE(after, before);
            EXPECT_LE(after, c.hi);
            // Carries the reading over, so each round must differ from the one before it; the
            // first is compared with the idle value.
            before = after;
        }
    }
}

TEST_F(BayerTest, ControlWritesOutsideTheirLimitsAreRefused)
{
    takeControl();
    struct Case {
        const char* what;
        std::uint32_t address, value;
        std::uint16_t status;
    } cases[] = {
        {"exposure below its minimum", kExposure, 9, 0x8002},
        {"exposure at its maximum", kExposure, 1'000'000, 0},
        {"gain above its maximum", kGain, 25, 0x8002},
        {"exposure External", kExposureMode, 4, 0},
        {"gain mode not offered", kGainMode, 4, 0x8002},
        {"white balance Calibrated", kBalanceMode, 0, 0},
        {"rate 0", 0x14128, 0, 0x8002},
        {"target above 100", 0x14124, 101, 0x8002},
        {"iris level limit above 150", 0x14210, 151, 0x8002},
        {"iris mode VideoClose", 0x14204, 3, 0},
        {"DSP region past the sensor", 0x140F8, 1361, 0x8002},
        {"output phase 63", 0x1429C, 63, 0},
        {"output phase 64", 0x1429C, 64, 0x8002},
    };
    // The rows build on each other in one model, and accepted ones stay in force. Limits are tried
    // on both sides where it matters: output phase 63 is accepted and 64 refused.
    for (const auto& c : cases)
        EXPECT_EQ(writeReg(c.address, c.value), c.status) << c.what;
    EXPECT_EQ(model->registers().get(kExposure), 1'000'000u);
    // The refused 64 came after the accepted 63 and left it alone, so a refused write does not
    // disturb the old value.
    EXPECT_EQ(model->registers().get(0x1429C), 63u);
}

TEST_F(ModelTest, ConfigurationSlotsSaveAndRestoreSettings)
{
    // The command sits above bit 15 and the slot number in the low bits, so saving to slot 1
    // writes 0x20001 and loading it writes 0x10001.
    constexpr std::uint32_t kLoad = 1u << 16, kSave = 2u << 16;
    takeControl();
    std::uint32_t value = 0;
    ASSERT_EQ(readReg(reg::kFeatureInquiry, value), 0);
    EXPECT_NE(value & (1u << 6), 0u);
    ASSERT_EQ(readReg(reg::kConfigCount, value), 0);
    ASSERT_EQ(value, 3u);
    // Also checks the frame size, which a load has to recompute along with the width: 640 gives
    // 655360.
    auto expect = [&](std::uint32_t width, std::uint32_t gain, std::uint32_t index) {
        std::uint32_t v = 0;
        EXPECT_EQ(readReg(reg::kWidth, v), 0);
        EXPECT_EQ(v, width);
        EXPECT_EQ(readReg(reg::kFrameBytes, v), 0);
        EXPECT_EQ(v, width * 1024u); // Mono8
        EXPECT_EQ(readReg(kGain, v), 0);
        EXPECT_EQ(v, gain);
        EXPECT_EQ(readReg(reg::kConfigIndex, v), 0); // the command field reads cleared
        EXPECT_EQ(v, index);
    };

    ASSERT_EQ(writeReg(reg::kWidth, 640), 0);
    ASSERT_EQ(writeReg(kGain, 7), 0);
    ASSERT_EQ(writeReg(reg::kConfigIndex, kSave | 1), 0);
    expect(640, 7, 1);
    // Both settings are changed after the save, so finding 640 and 7 again proves that the load
    // restored them.
    ASSERT_EQ(writeReg(reg::kWidth, 800), 0);
    ASSERT_EQ(writeReg(kGain, 3), 0);
    ASSERT_EQ(writeReg(reg::kConfigIndex, kLoad | 1), 0);
    expect(640, 7, 1);
    ASSERT_EQ(writeReg(reg::kConfigIndex, kLoad | 0), 0);
    expect(1360, 0, 0);

    // Factory is fixed; entries past the count do not exist.
    ASSERT_EQ(writeReg(reg::kConfigIndex, 1), 0);
    // The write before this one selected slot 1 without a command, which loads nothing: the width
    // set here is still 700 after the refused commands below.
    ASSERT_EQ(writeReg(reg::kWidth, 700), 0);
    // Slot 0 exists but is read-only, hence 0x8004, while slot 3 is out of range and gives 0x8002.
    EXPECT_EQ(writeReg(reg::kConfigIndex, kSave | 0), 0x8004);
    EXPECT_EQ(writeReg(reg::kConfigIndex, 3), 0x8002);
    EXPECT_EQ(writeReg(reg::kConfigIndex, kSave | 3), 0x8002);
    EXPECT_EQ(writeReg(reg::kConfigIndex, kLoad | 3), 0x8002);
    EXPECT_EQ(writeReg(reg::kConfigPowerUp, 3), 0x8002);
    // Choosing the power-up slot takes effect on no current setting, as the check that follows
    // shows.
    EXPECT_EQ(writeReg(reg::kConfigPowerUp, 2), 0);
    expect(700, 0, 1);
    ASSERT_EQ(writeReg(reg::kConfigIndex, kLoad | 2), 0); // never saved: factory
    expect(1360, 0, 2);

    ASSERT_EQ(writeReg(reg::kAcqCommand, 1), 0);
    // Slot 1 holds 640 and 7, so the unchanged 1360, 0 and index 2 show that the refused load
    // applied nothing, not even the index.
    EXPECT_EQ(writeReg(reg::kConfigIndex, kLoad | 1), 0x8007);
    expect(1360, 0, 2);
}

class LegacyTest : public ModelTest {
protected:
    LegacyTest() : ModelTest("legacy") {}
};

TEST_F(LegacyTest, OffersOnlyTheOlderControls)
{
    takeControl();
    std::uint32_t value = 0;
    ASSERT_EQ(readReg(reg::kFeatureInquiry, value), 0);
    EXPECT_EQ(value & (1u << 6), 0u); // no configuration files
    // Controls this profile lacks have no register at all: reading them gives 0x8003, the status
    // of an unknown address.
    for (std::uint32_t a : {0x140F0u, 0x140E0u, 0x14204u, 0x14290u, reg::kConfigIndex})
        EXPECT_EQ(readReg(a, value), 0x8003) << std::hex << a;
    ASSERT_EQ(readReg(reg::kControlsInquiry, value), 0);
    EXPECT_EQ(value & 0xF0u, 0u);
    EXPECT_EQ(writeReg(kExposureMode, 2), 0x8002); // Manual only
    EXPECT_EQ(writeReg(kGainMode, 2), 0x8002);     // no Auto ...
    EXPECT_EQ(writeReg(kGainMode, 3), 0);          // ... but AutoOnce
    // Long enough for the one-time run to end, after which the gain mode reads 1, Manual, as on
    // the newer profile.
    now += 1000;
    ASSERT_EQ(readReg(kGainMode, value), 0);
    EXPECT_EQ(value, 1u);
}

} // namespace
} // namespace camsim
