// The digital I/O features against a register space in memory: the
// attributes each inquiry offers, sources that keep their polarity bit,
// and what fails the build.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "CatalogueTesting.h"
#include "StatusTesting.h"
#include "attributes/catalogue/IoFeatures.h"

using namespace tctest;

namespace {

// Builds the I/O attribute group over registers held in memory, then checks both what it publishes
// and what its attributes do to those registers. Each test fills the registers with FillIo,
// adjusts what its case needs and then constructs a BuiltGroup, which runs BuildIo and keeps the
// result. Whatever is meant to shape the build, failing addresses included, must be set before
// that construction. The row helpers describe the expected catalogue in the same form as the built
// one, so DescribeAll can turn both into text for comparison.
constexpr uint32_t kEnum = TcAttrTypeEnum;
constexpr uint32_t kUint = TcAttrTypeUint32;
constexpr uint32_t kReadWrite = TcFlagRead | TcFlagWrite;

// Leaves the session facts unused: they are there for the signature BuiltGroup takes, and the I/O
// builder needs only the target.
tTcStatus BuildIo(const sTcCatalogueTarget& target, const sTcSessionFacts&)
{
    return TcBuildIoFeatures(target);
}

// Every output offers all its sources, every strobe sources 1 to 11.
void FillIo(FakeRegisters& regs, uint32_t inquiry)
{
    regs.regs[0x15000] = inquiry;
    for (uint32_t n = 0; n < 4; ++n) {
        // Source inquiries lie 8 bytes apart for outputs and 16 apart for strobes, which puts
        // output 2 at 0x15148 and strobe 3 at 0x15190.
        regs.regs[0x15140 + 8 * n] = 0xFFFF;
        regs.regs[0x15170 + 16 * n] = 0xFFE;
    }
    regs.regs[0x15160] = 5000;
}

const sAttributeRow kInLevels = {"SyncInLevels", kUint, TcFlagRead | TcFlagVolatile, "/IO/SyncIn",
                                 nullptr};
const sAttributeRow kOutLevels = {"SyncOutGpoLevels", kUint, kReadWrite, "/IO/SyncOut", nullptr};

std::vector<sAttributeRow> Output(unsigned n)
{
    static std::vector<std::string> texts; // rows keep pointers
    // Short strings keep their characters inside the string object, so a reallocation would leave
    // earlier rows with dangling pointers. A call adds three texts and the vector lives on between
    // calls, so 64 entries last for 21 calls.
    texts.reserve(64);
    const std::string N = std::to_string(n);
    texts.push_back("/IO/SyncOut/" + N);
    const char* category = texts.back().c_str();
    texts.push_back("SyncOut" + N + "Mode");
    const char* mode = texts.back().c_str();
    texts.push_back("SyncOut" + N + "Invert");
    return {{mode, kEnum, kReadWrite, category, nullptr},
            {texts.back().c_str(), kEnum, kReadWrite, category, nullptr}};
}

std::vector<sAttributeRow> Strobe(unsigned n)
{
    static std::vector<std::string> texts;
    // A call adds five texts, one category and four names, so 128 entries last for 25 calls before
    // the vector could move.
    texts.reserve(128);
    const std::string N = std::to_string(n);
    texts.push_back("/IO/Strobe/" + N);
    const char* category = texts.back().c_str();
    std::vector<sAttributeRow> rows;
    const std::pair<const char*, uint32_t> kinds[] = {
        {"Mode", kEnum}, {"ControlledDuration", kEnum}, {"Delay", kUint}, {"Duration", kUint}};
    for (const auto& [kind, type] : kinds) {
        texts.push_back("Strobe" + N + kind);
        rows.push_back({texts.back().c_str(), type, kReadWrite, category, nullptr});
    }
    return rows;
}

std::vector<sAttributeRow> Rows(std::initializer_list<std::vector<sAttributeRow>> parts)
{
    std::vector<sAttributeRow> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// A failed read becomes a text such as "status 5", so the comparison in the test fails with the
// code in view and the null pointer is not used.
std::string Text(pTcAttribute& attribute)
{
    const char* text = nullptr;
    tTcStatus got = attribute.GetString(text);
    return got.Ok() ? std::string(text) : "status " + std::to_string(got.Code());
}

} // namespace

TEST(IoFeatures, PublishOnlyTheChannelsTheInquiryOffers)
{
    // The cases count inputs from bit 0 of the inquiry, outputs from bit 4 and strobes from bit 8:
    // 0x84 sets bits 2 and 7, hence input 3 and output 4. One input is enough for the shared input
    // levels row, while the output levels row is expected even when the inquiry is 0.
    struct Case {
        const char* setUp;
        uint32_t inquiry;
        std::vector<sAttributeRow> rows;
    } cases[] = {
        {"nothing offered", 0, {kOutLevels}},
        {"outputs 1 and 2 only", 0x30, Rows({{kOutLevels}, Output(1), Output(2)})},
        {"input 3 and output 4", 0x84, Rows({{kInLevels, kOutLevels}, Output(4)})},
        {"all four strobes", 0xF00,
         Rows({{kOutLevels}, Strobe(1), Strobe(2), Strobe(3), Strobe(4)})},
        {"strobe 2, bits above 11 ignored", 0xFFFFF200, Rows({{kOutLevels}, Strobe(2)})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setUp);
        FakeRegisters regs;
        FillIo(regs, c.inquiry);
        BuiltGroup group(regs, BuildIo);
        ASSERT_EQ(group.result, 0u);
        EXPECT_EQ(DescribeAll(group.attributes), DescribeAll(c.rows));
        // The three paths must exist for every inquiry, 0 included, even where no attribute lies
        // under them.
        for (const char* path : {"/IO/SyncOut", "/IO/SyncIn", "/IO/Strobe"})
            EXPECT_NE(group.features.Find(path), nullptr) << path;
    }
}

TEST(IoFeatures, AnInquiryThatCannotBeReadPublishesNothing)
{
    FakeRegisters regs;
    FillIo(regs, 0xFFF);
    // FillIo offers every channel here, so the empty list can only come from the failed read. The
    // build itself still succeeds, unlike when a later register of an offered channel fails.
    regs.failing = {0x15000};
    BuiltGroup group(regs, BuildIo);
    EXPECT_EQ(group.result, 0u);
    EXPECT_EQ(DescribeAll(group.attributes), std::vector<std::string>{});
}

// Source and companion share one register: the top bit belongs to Invert or ControlledDuration,
// the low bits to the source. Each write has to change its own part and keep the other.
TEST(IoFeatures, ASourceNameKeepsTheCompanionBit)
{
    FakeRegisters regs;
    FillIo(regs, 0x110);
    regs.regs[0x15144] = 0x80000000;
    regs.regs[0x15174] = 0x00000001;
    BuiltGroup group(regs, BuildIo);
    ASSERT_EQ(group.result, 0u);

    ASSERT_EQ(group["SyncOut1Mode"].SetString("Exposing"), 0u);
    EXPECT_EQ(regs.regs[0x15144], 0x80000004u);
    EXPECT_EQ(Text(group["SyncOut1Invert"]), "On");
    ASSERT_EQ(group["SyncOut1Invert"].SetString("Off"), 0u);
    // Switching the companion off clears the top bit and leaves source 4 in place.
    EXPECT_EQ(regs.regs[0x15144], 0x00000004u);

    // Read by name, the source ignores the bit its companion owns.
    regs.regs[0x15174] = 0x80000007;
    EXPECT_EQ(Text(group["Strobe1Mode"]), "Acquiring");
    EXPECT_EQ(Text(group["Strobe1ControlledDuration"]), "On");
    ASSERT_EQ(group["Strobe1Mode"].SetString("SyncIn2"), 0u);
    // Only the low bits move, from 7 to 9; the top bit survives the change of source.
    EXPECT_EQ(regs.regs[0x15174], 0x80000009u);
    EXPECT_EQ(group["Strobe1Mode"].SetString("GPO"), TcErrOutOfRange); // outputs only
}

TEST(IoFeatures, InputLevelsAreReadEachTimeAndNeverWritten)
{
    FakeRegisters regs;
    FillIo(regs, 0x1);
    regs.regs[0x15110] = 0x3;
    BuiltGroup group(regs, BuildIo);
    ASSERT_EQ(group.result, 0u);
    uint32_t levels = 0;
    ASSERT_EQ(group["SyncInLevels"].GetUint(levels), 0u);
    EXPECT_EQ(levels, 0x3u);
    // Changed without going through the attribute, so a cached value would still answer 3.
    regs.regs[0x15110] = 0x8;
    ASSERT_EQ(group["SyncInLevels"].GetUint(levels), 0u);
    EXPECT_EQ(levels, 0x8u);
    EXPECT_EQ(group["SyncInLevels"].SetUint(1), TcErrForbidden);
}

TEST(IoFeatures, StrobeTimingsStopAtTheCamerasLimit)
{
    FakeRegisters regs;
    FillIo(regs, 0x100);
    BuiltGroup group(regs, BuildIo);
    ASSERT_EQ(group.result, 0u);
    for (const char* name : {"Strobe1Delay", "Strobe1Duration"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(group[name].SetUint(5000), 0u);
        EXPECT_EQ(group[name].SetUint(5001), TcErrOutOfRange);
    }
    // Still the accepted 5000: the refused 5001 must not have reached either register.
    EXPECT_EQ(regs.regs[0x15178], 5000u);
    EXPECT_EQ(regs.regs[0x1517C], 5000u);
}

TEST(IoFeatures, ASourcelessChannelOrAnUnreadableLimitFailsTheBuild)
{
    // A channel that is offered but has no usable source gives NotFound, and a failed read passes
    // its own status on. Bit 0 does not count as a strobe source, so an inquiry of 0x1 is as good
    // as none.
    struct Case {
        const char* setUp;
        uint32_t inquiry;
        uint32_t sourceInquiry; // set to offers; 0: none changed
        uint32_t offers;
        std::vector<uint32_t> failing;
        uint32_t status;
    } cases[] = {
        {"output 2 offers no source", 0x20, 0x15148, 0, {}, TcErrNotFound},
        {"strobe 3 offers only the unused bit 0", 0x400, 0x15190, 0x1, {}, TcErrNotFound},
        {"strobe limit unreadable", 0x100, 0, 0, {0x15160}, TcErrUnplugged},
        {"output source inquiry unreadable", 0x10, 0, 0, {0x15140}, TcErrUnplugged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setUp);
        FakeRegisters regs;
        FillIo(regs, c.inquiry);
        // Comes after FillIo, which would otherwise put the full set of sources back.
        if (c.sourceInquiry)
            regs.regs[c.sourceInquiry] = c.offers;
        regs.failing.insert(c.failing.begin(), c.failing.end());
        BuiltGroup group(regs, BuildIo);
        EXPECT_EQ(group.result, c.status);
    }
}
