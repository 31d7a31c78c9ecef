// The public interface against a device on the host's segment that answers
// discovery with many identities all claiming one address, while what
// answers a register read there is only ever one of them. Whichever way
// such an identity is opened as master, the open either holds control or
// is refused: it never returns a handle that silently controls nothing.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "HostileDevice.h"
#include "tessra.h"

namespace {

using namespace std::chrono_literals;

const tctest::sTestLinkEnd kHostEnd{
    "tshared0", {0x02, 0x00, 0x00, 0x4E, 0x00, 0x01}, "10.78.0.1/24"};
const tctest::sTestLinkEnd kFarEnd{
    "tshared1", {0x02, 0x00, 0x00, 0x4E, 0x00, 0x02}, "10.78.0.2/24"};
constexpr uint32_t kSharedAddress = 0x0A4E0002; // 10.78.0.2, the far end
constexpr uint32_t kIdentities = 8;

gvcp::Mac IdentityMac(uint32_t index)
{
    return gvcp::Mac{gvcp::kVendorOuiHigh, gvcp::kVendorOuiMask | (0x000100 + index)};
}

// Plays the device: every identity answers discovery, but register reads,
// pings among them, are answered as the first identity only; memory reads
// get zeros, so that identity can be described and opened. Writes are
// acknowledged, and counted when they go to the control privilege.
class ManyIdentitiesDevice {
public:
    std::vector<tBytes> Answer(const tBytes& command)
    {
        uint16_t id = packet::RequestId(command);
        switch (packet::Code(command)) {
        case gvcp::kDiscoveryCmd: {
            std::vector<tBytes> answers;
            for (uint32_t index = 0; index < kIdentities; ++index)
                answers.push_back(packet::DiscoveryAnswer(id, IdentityMac(index), kSharedAddress));
            return answers;
        }
        case gvcp::kReadRegCmd: {
            std::vector<uint32_t> values;
            for (uint32_t at : packet::Registers(command))
                values.push_back(Register(at));
            return {packet::ReadRegAnswer(id, values)};
        }
        case gvcp::kReadMemCmd: {
            // Address and count: the block read, all zeros.
            tBytes payload(command.begin() + gvcp::kHeaderSize,
                           command.begin() + gvcp::kHeaderSize + 4);
            size_t count =
                size_t(command[gvcp::kHeaderSize + 6]) << 8 | command[gvcp::kHeaderSize + 7];
            payload.resize(4 + count, 0);
            return {packet::Ack(gvcp::kReadMemAck, id, payload)};
        }
        case gvcp::kWriteRegCmd: {
            // Address and value pairs; the answer counts the writes done.
            std::vector<uint32_t> words = packet::Registers(command);
            for (size_t at = 0; at + 1 < words.size(); at += 2)
                controlWrites += words[at] == gvcp::reg::kControlPrivilege;
            uint16_t done = uint16_t(words.size() / 2);
            return {packet::Ack(gvcp::kWriteRegAck, id, {0, 0, uint8_t(done >> 8), uint8_t(done)})};
        }
        default:
            return {};
        }
    }

    std::atomic<size_t> controlWrites{0};

private:
    static uint32_t Register(uint32_t at)
    {
        if (at == gvcp::reg::kMacHigh)
            return IdentityMac(0).high;
        if (at == gvcp::reg::kMacLow)
            return IdentityMac(0).low;
        return 0;
    }
};

class SharedAddress : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(tctest::LinkToNewNamespace(kHostEnd, kFarEnd, far), "");
        peer = std::make_unique<HostileDevice>(*far, 0);
        ASSERT_EQ(peer->Error(), "");
        peer->SetScript([this](const tBytes& command) { return device.Answer(command); });
        ASSERT_EQ(TcInitialize(), TcErrNone);
    }

    void TearDown() override
    {
        TcUnInitialize();
        peer.reset();
        tctest::DeleteLink(kHostEnd.name);
        far.reset();
    }

    // The ids listed either way, once every identity is listed or the
    // wait runs out.
    std::vector<uint32_t> ListedIds()
    {
        std::vector<uint32_t> ids;
        auto until = std::chrono::steady_clock::now() + 10s;
        do {
            ids.clear();
            sTcCameraInfo list[2 * kIdentities];
            uint32_t filled = TcCameraList(list, kIdentities, nullptr);
            filled += TcCameraListUnreachable(list + filled, kIdentities, nullptr);
            for (uint32_t i = 0; i < filled; ++i)
                ids.push_back(list[i].UniqueId);
            if (ids.size() >= kIdentities)
                break;
            std::this_thread::sleep_for(50ms);
        } while (std::chrono::steady_clock::now() < until);
        return ids;
    }

    // A master open returns a handle only with control taken: a write of
    // the control privilege reached the device.
    template <class OpenCall>
    void ExpectControlOrDenied(const std::string& what, OpenCall&& open)
    {
        size_t writesBefore = device.controlWrites;
        hTcCamera camera = nullptr;
        eTcError result = open(&camera);
        if (result == TcErrNone) {
            EXPECT_GT(device.controlWrites.load(), writesBefore)
                << what << " opened without control";
            EXPECT_EQ(TcCameraClose(camera), TcErrNone) << what;
        } else {
            EXPECT_EQ(result, TcErrAccessDenied) << what;
            EXPECT_EQ(camera, nullptr) << what;
        }
    }

    std::unique_ptr<tctest::cTestNamespace> far;
    ManyIdentitiesDevice device;
    std::unique_ptr<HostileDevice> peer; // any-address, port 3956, on the far end
};

// Only the identity the pings prove may be controlled; the others are
// reached by broadcast alone, where control is never taken.
TEST_F(SharedAddress, MasterOpenOfAnyIdentityHoldsControlOrIsDenied)
{
    std::vector<uint32_t> ids = ListedIds();
    ASSERT_EQ(ids.size(), kIdentities);

    ExpectControlOrDenied("master by address", [](hTcCamera* camera) {
        return TcCameraOpenByAddr(htonl(kSharedAddress), TcAccessMaster, camera);
    });
    for (uint32_t id : ids)
        ExpectControlOrDenied("master by id " + std::to_string(id), [id](hTcCamera* camera) {
            return TcCameraOpen(id, TcAccessMaster, camera);
        });
}

} // namespace
