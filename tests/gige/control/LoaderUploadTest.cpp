// The loader channel against a scripted loader on loopback: what it sends
// to open, read and close, and what it takes as an answer.
#include "StatusTesting.h"
#include "gige/loader/Upload.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "ScriptedDevice.h"
#include "support/PrivateNetwork.h"

using namespace std::chrono_literals;

namespace {

// The first field holds the first two octets and the second the other four, so this is
// 02:54:43:00:00:07. The target names this device and the scripted answers carry the same address.
const gvcp::Mac kLoader{0x0254, 0x43000007};
constexpr uint32_t kPartNumber = 1360;
constexpr uint32_t kLoaderState = 2;

// Counts losses atomically, because a test polls the counter while the upload may be reporting
// from elsewhere.
struct LossLog : pTcGigEUploadObserver {
    std::atomic<int> losses{0};
    std::atomic<uint32_t> id{0};
    void OnUploadLost(uint32_t uniqueId) override
    {
        // The id is stored before the count goes up, so a test that sees a loss counted also reads
        // the id that came with it.
        id = uniqueId;
        ++losses;
    }
};

// Builds the 16 bytes that open a maker answer: the vendor tag, the device's MAC padded to eight
// bytes, and the parameter. The parameter sits at offset 12 here, hence at offset 20 of a datagram
// with its 8-byte header, which is where ParameterOf looks.
tBytes MakerBlock(const gvcp::Mac& mac, uint32_t parameter)
{
    tBytes block = ScriptedDevice::Words({gvcp::kVendorTag});
    // Two zero bytes fill the 16-bit high part up to a full word; 0x0254 goes out as 00 00 02 54.
    block.insert(block.end(), {0, 0, uint8_t(mac.high >> 8), uint8_t(mac.high)});
    tBytes rest = ScriptedDevice::Words({mac.low, parameter});
    block.insert(block.end(), rest.begin(), rest.end());
    return block;
}

// The identity block: word 3 serial prefix, 4 part number, 5 version, 7 serial number.
tBytes IdentityBlock(uint32_t partNumber)
{
    // Eight words make 32 bytes, and the resize fills the rest of the block with zeros. The 2, the
    // 'A' and the 7 come back in the checks on IdentityOf.
    tBytes words = ScriptedDevice::Words({1, 1, 0, 2, partNumber, 'A', 0, 7});
    words.resize(cTcGigEUpload::kIdentitySize, 0);
    return words;
}

// Word does not check bounds, so a command too short to hold bytes 20 to 23 counts as parameter 0.
// Register reads are told apart by their code, not by this value.
uint32_t ParameterOf(const tBytes& command)
{
    return command.size() >= 24 ? ScriptedDevice::Word(command, 20) : 0;
}

// A loader as the channel expects it; privilege is what 0x0A00 reads.
ScriptedDevice::Responder Loader(uint32_t privilege, uint32_t partNumber = kPartNumber)
{
    // Captures by value: the function is kept by the device and runs on its thread long after
    // Loader has returned.
    return [=](const tBytes& command) -> std::optional<tBytes> {
        uint16_t id = ScriptedDevice::RequestId(command);
        switch (ScriptedDevice::Code(command)) {
        case gvcp::kReadRegCmd: {
            uint32_t address = ScriptedDevice::Word(command, 8);
            // Any register but the privilege one reads 3000, the heartbeat timeout included.
            uint32_t value = address == gvcp::reg::kControlPrivilege ? privilege : 3000;
            return ScriptedDevice::Ack(0, gvcp::kReadRegAck, id, ScriptedDevice::Words({value}));
        }
        case gvcp::kMakerDataCmd:
            return ScriptedDevice::Ack(0, gvcp::kMakerDataAck, id,
                                       MakerBlock(kLoader, ParameterOf(command)));
        case gvcp::kMakerCmd: {
            // Here the block's parameter is 0 and the data follows it from offset 16. The answer
            // to kMakerDataCmd is different: it repeats the command's parameter and carries no
            // data.
            tBytes answer = MakerBlock(kLoader, 0);
            tBytes data = ParameterOf(command) == cTcGigEUpload::OpIdentity
                              ? IdentityBlock(partNumber)
                              : ScriptedDevice::Words({kLoaderState});
            answer.insert(answer.end(), data.begin(), data.end());
            return ScriptedDevice::Ack(0, gvcp::kMakerAck, id, answer);
        }
        // Other commands get no answer at all, so the channel would see silence and not an error
        // status.
        default:
            return std::nullopt;
        }
    };
}

// The loader announced itself from 127.0.0.1:3956 and hears broadcasts
// there; a neighbour at 127.0.0.2 hears them too.
class LoaderUploadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(tctest::RunIp({"route", "replace", "broadcast", "255.255.255.255", "dev", "lo",
                                 "table", "local", "src", "127.0.0.1"}),
                  "");
    }

    // The upload keeps reporting to the fixture's log, so the log has to outlive it; it does, as
    // the tests hold their uploads in local variables. The status check is an EXPECT because
    // ASSERT cannot be used in a function that returns a value.
    std::unique_ptr<cTcGigEUpload> MakeUpload(bool unicastAnswers)
    {
        cTcGigEUpload::Target target;
        target.device = kLoader;
        // INADDR_LOOPBACK is in host byte order, so the target takes its source that way too.
        target.source = INADDR_LOOPBACK;
        target.unicastAnswers = unicastAnswers;
        auto upload = std::make_unique<cTcGigEUpload>(target, &log);
        EXPECT_EQ(upload->Status(), 0u);
        return upload;
    }

    // Bound to all addresses in order to receive broadcasts as well as datagrams to 127.0.0.1. The
    // neighbour shares the port on its own address; it is never given a responder and speaks only
    // when a test calls its Send.
    ScriptedDevice device{gvcp::kPort, "0.0.0.0"};
    ScriptedDevice neighbour{gvcp::kPort, "127.0.0.2"};
    LossLog log;
};

// The commands the device received: code and register address or operation.
std::vector<std::pair<uint16_t, uint32_t>> Exchanges(const std::vector<tBytes>& received)
{
    std::vector<std::pair<uint16_t, uint32_t>> seen;
    for (const tBytes& command : received) {
        uint16_t code = ScriptedDevice::Code(command);
        seen.emplace_back(code, code == gvcp::kReadRegCmd ? ScriptedDevice::Word(command, 8)
                                                          : ParameterOf(command));
    }
    return seen;
}

} // namespace

// Runs a whole open, identity read, state read and close for each way of answering, then compares
// the commands the device recorded with the expected list. A privilege of 2 drops the timeout
// read, and keep drops the OpEnd that Close would send.
TEST_F(LoaderUploadTest, OpensReadsAndClosesAsTheLoaderExpects)
{
    using Ex = std::pair<uint16_t, uint32_t>;
    const Ex privilege{gvcp::kReadRegCmd, gvcp::reg::kControlPrivilege};
    const Ex timeout{gvcp::kReadRegCmd, gvcp::reg::kHeartbeatTimeout};
    const Ex begin{gvcp::kMakerDataCmd, cTcGigEUpload::OpBegin};
    const Ex identity{gvcp::kMakerCmd, cTcGigEUpload::OpIdentity};
    const Ex state{gvcp::kMakerCmd, cTcGigEUpload::OpState};
    const Ex end{gvcp::kMakerDataCmd, cTcGigEUpload::OpEnd};
    struct Case {
        const char* what;
        bool unicastAnswers;
        uint32_t privilege;
        bool keep;
        uint8_t flags; // of every command
        std::vector<Ex> sent;
    };
    const Case cases[] = {
        {"answers by broadcast",
         false,
         0,
         false,
         0x01,
         {privilege, timeout, begin, identity, state, end}},
        {"answers by unicast",
         true,
         0,
         false,
         0x80,
         {privilege, timeout, begin, identity, state, end}},
        {"controlled: its timeout is not taken",
         false,
         2,
         false,
         0x01,
         {privilege, begin, identity, state, end}},
        {"kept open", false, 0, true, 0x01, {privilege, timeout, begin, identity, state}},
    };
    for (const Case& c : cases) {
        device.SetResponder(Loader(c.privilege));
        // The device goes on recording through all cases, so the count so far marks where this
        // case's commands begin.
        size_t before = device.ReceivedCount();
        auto upload = MakeUpload(c.unicastAnswers);
        ASSERT_EQ(upload->Open(c.keep), 0u) << c.what;
        EXPECT_TRUE(upload->IsOpen()) << c.what;
        uint8_t block[cTcGigEUpload::kIdentitySize] = {};
        ASSERT_EQ(upload->ReadIdentity(block, sizeof block), 0u) << c.what;
        sTcLoaderIdentity read = cTcGigEUpload::IdentityOf(block);
        EXPECT_EQ(read.serialPrefix, 2u) << c.what;
        EXPECT_EQ(read.partNumber, kPartNumber) << c.what;
        EXPECT_EQ(read.partVersion, uint32_t{'A'}) << c.what;
        EXPECT_EQ(read.serialNumber, 7u) << c.what;
        uint32_t word = 0;
        ASSERT_EQ(upload->ReadState(word), 0u) << c.what;
        EXPECT_EQ(word, kLoaderState) << c.what;
        EXPECT_EQ(upload->Close(), 0u) << c.what;
        EXPECT_FALSE(upload->IsOpen()) << c.what;

        std::vector<tBytes> received = device.Received();
        received.erase(received.begin(), received.begin() + long(before));
        // Heartbeats are state reads too, and may come at any time.
        std::vector<Ex> seen = Exchanges(received);
        std::vector<Ex> expected = c.sent;
        // Taking state reads out of both lists makes the comparison independent of heartbeat
        // timing. The first case is left with privilege, timeout, begin, identity and end; that
        // the explicit state read works was shown by its returned word.
        std::erase(seen, state);
        std::erase(expected, state);
        EXPECT_EQ(seen, expected) << c.what;
        // Checks byte 1 of the raw datagrams, heartbeats included, since the pairs in seen do not
        // hold the flags.
        for (const tBytes& command : received)
            EXPECT_EQ(command[1], c.flags) << c.what;
    }
    // Closing is not a loss, whether the loader was ended or kept open.
    EXPECT_EQ(log.losses.load(), 0);
}

// Only the exact block size is accepted, and a bad length or a null buffer is refused before an
// identity command goes out.
TEST_F(LoaderUploadTest, IdentityIsReadOnlyWhole)
{
    device.SetResponder(Loader(0));
    auto upload = MakeUpload(false);
    ASSERT_EQ(upload->Open(false), 0u);
    uint8_t block[2 * cTcGigEUpload::kIdentitySize] = {};
    for (uint32_t length : {0u, 4u, 255u, 257u, 512u})
        EXPECT_EQ(upload->ReadIdentity(block, length), tTcStatus::BadParameter) << length;
    EXPECT_EQ(upload->ReadIdentity(nullptr, cTcGigEUpload::kIdentitySize), tTcStatus::BadParameter);
    // Opening and heartbeats may have sent other commands, so only the identity operation is ruled
    // out.
    for (const auto& [code, parameter] : Exchanges(device.Received()))
        EXPECT_TRUE(code != gvcp::kMakerCmd || parameter != cTcGigEUpload::OpIdentity);
    upload->Close().Ignore();
}

// Checks that the channel judges an answer by its source address: the neighbour's datagram matches
// in request id and device MAC and differs in the part number, 9999 against 1360.
TEST_F(LoaderUploadTest, AnswersAreTakenOnlyFromTheAnnouncementsSender)
{
    struct Case {
        const char* what;
        bool deviceAnswers;
        uint32_t expected; // status of the identity read
    };
    // With the loader's own answer held back, the read must end as Unplugged and not succeed with
    // the neighbour's block.
    const Case cases[] = {
        {"the neighbour answers first", true, 0},
        {"only the neighbour answers", false, tTcStatus::Unplugged.Code()},
    };
    for (const Case& c : cases) {
        // The plain loader has to answer while the channel opens; the neighbour joins in only
        // afterwards.
        device.SetResponder(Loader(0));
        auto upload = MakeUpload(false);
        ASSERT_EQ(upload->Open(false), 0u) << c.what;
        // Same id, same device named, the other part number: from 127.0.0.2.
        device.SetResponder([&](const tBytes& command) -> std::optional<tBytes> {
            std::optional<tBytes> real = Loader(0)(command);
            std::optional<tBytes> fake = Loader(0, 9999)(command);
            // Sent from inside the responder, and so before Serve sends the real answer, which
            // makes the neighbour the first to reply.
            if (fake)
                neighbour.Send(ScriptedDevice::Loopback(upload->LocalPort()), *fake);
            if (!c.deviceAnswers)
                return std::nullopt;
            return real;
        });
        uint8_t block[cTcGigEUpload::kIdentitySize] = {};
        EXPECT_EQ(upload->ReadIdentity(block, sizeof block).Code(), c.expected) << c.what;
        if (c.expected == 0) {
            EXPECT_EQ(cTcGigEUpload::IdentityOf(block).partNumber, kPartNumber) << c.what;
        }
        // Lets Close be answered, and takes out the responder that refers to the local upload
        // before that variable goes away.
        device.SetResponder(Loader(0));
        upload->Close().Ignore();
    }
}

// The test sends nothing itself after opening, so the loss can only be found by the upload's own
// heartbeat.
TEST_F(LoaderUploadTest, SilentLoaderIsReportedLostOnceByItsHeartbeat)
{
    device.SetResponder(Loader(0));
    auto upload = MakeUpload(false);
    ASSERT_EQ(upload->Open(false), 0u);
    // The device still records what arrives but answers nothing, as if the loader had gone.
    device.SetResponder([](const tBytes&) { return std::optional<tBytes>(); });
    // The 20 seconds are an upper limit; the loop ends as soon as a loss is counted.
    auto until = std::chrono::steady_clock::now() + 20s;
    while (log.losses == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(20ms);
    ASSERT_EQ(log.losses.load(), 1);
    EXPECT_EQ(log.id.load(), gvcp::UniqueIdOf(kLoader));
    EXPECT_TRUE(upload->IsLost());
    // The heartbeat was a state read.
    std::vector<tBytes> received = device.Received();
    ASSERT_FALSE(received.empty());
    EXPECT_EQ(ScriptedDevice::Code(received.back()), gvcp::kMakerCmd);
    EXPECT_EQ(ParameterOf(received.back()), uint32_t{cTcGigEUpload::OpState});
    // Destroying an upload that is already lost must not report the loss a second time.
    upload.reset();
    EXPECT_EQ(log.losses.load(), 1);
}
