// The image format and mode group against a register space in
// memory: the attribute set for each kind of camera, the pixel formats the
// inquiries offer, the region's limits and binning in both forms.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CatalogueTesting.h"
#include "StatusTesting.h"
#include "attributes/catalogue/Binning.h"
#include "attributes/catalogue/ImageFormatGroup.h"
#include "attributes/catalogue/PixelType.h"
#include "attributes/catalogue/RegionAttributes.h"
#include "attributes/gige/DependencyLinks.h"

using namespace tctest;

namespace {

// Builds the image format group, or single attributes of it, on registers in memory and compares
// the result with tables of expected rows, ranges and register values. FillGeometry lays down a
// minimal camera; a test then changes the inquiry registers, which decide at construction what
// exists and in which form, or the limits, which can be reloaded later. Registers do not react to
// one another here, so where a real camera would change its limits after a setting, the test
// writes the new limit itself.
constexpr uint32_t kEnum = TcAttrTypeEnum;
constexpr uint32_t kUint = TcAttrTypeUint32;
constexpr uint32_t kReadWrite = TcFlagRead | TcFlagWrite;
constexpr const char* kPixelImpact =
    "/ImageFormat,/ImageMode,/GigE/StreamHold,/Acquisition/Trigger";
// A size change reaches as far as the stream group, while an offset below stays within the image
// groups; the pixel format above touches the trigger as well.
constexpr const char* kSizeImpact = "/ImageFormat,/ImageMode,/GigE/StreamHold";
constexpr const char* kOffsetImpact = "/ImageFormat,/ImageMode";

// The image format table: the rows always built...
const std::vector<sAttributeRow> kAlways = {
    {"PixelFormat", kEnum, kReadWrite, "/ImageFormat", kPixelImpact},
    {"Width", kUint, kReadWrite, "/ImageFormat/ROI", kSizeImpact},
    {"Height", kUint, kReadWrite, "/ImageFormat/ROI", kSizeImpact},
    {"RegionX", kUint, kReadWrite, "/ImageFormat/ROI", kOffsetImpact},
    {"RegionY", kUint, kReadWrite, "/ImageFormat/ROI", kOffsetImpact},
    {"TotalBytesPerFrame", kUint, TcFlagRead, "/ImageFormat", nullptr},
};
// ...and those a camera may offer.
sAttributeRow Binning(const char* name, uint32_t type)
{
    return {name, type, kReadWrite, "/ImageMode", kSizeImpact};
}
const sAttributeRow kMirror = {"MirrorX", kEnum, kReadWrite, "/ImageFormat", nullptr};

// Works on a copy of kAlways, so cases can add different optional rows without seeing each
// other's.
std::vector<sAttributeRow> With(std::vector<sAttributeRow> extra)
{
    std::vector<sAttributeRow> rows = kAlways;
    rows.insert(rows.end(), extra.begin(), extra.end());
    return rows;
}

// A 1360 x 1024 mono camera offering nothing optional.
void FillGeometry(FakeRegisters& regs)
{
    // The current size equals the maximum and the current pixel code is the one format on offer,
    // so the first gets need no correction. Inquiries and offsets are not set and read as 0, which
    // means nothing optional and an offset of 0.
    regs.regs[0x12100] = 1u << 1; // Mono8
    regs.regs[0x12110] = 1360;
    regs.regs[0x12114] = 1024;
    regs.regs[0x12120] = 0x01080001;
    regs.regs[0x12124] = 1360;
    regs.regs[0x12128] = 1024;
}

// A failure comes back as text with its code, so a comparison that goes wrong shows the status
// instead of an empty string.
std::string Joined(pTcAttribute& attribute)
{
    const char* text = nullptr;
    uint32_t length = 0;
    tTcStatus ranged = attribute.RangeEnum(text, length);
    return ranged.Ok() ? std::string(text, length) : "status " + std::to_string(ranged.Code());
}

std::string Text(pTcAttribute& attribute)
{
    const char* text = nullptr;
    tTcStatus got = attribute.GetString(text);
    return got.Ok() ? std::string(text) : "status " + std::to_string(got.Code());
}

std::pair<uint32_t, uint32_t> Range(pTcAttribute& attribute)
{
    // Unlikely start values, so a range call that leaves its results untouched cannot pass for a
    // real range.
    uint32_t min = 0xDEAD;
    uint32_t max = 0xDEAD;
    EXPECT_EQ(attribute.RangeUint(min, max), 0u);
    return {min, max};
}

} // namespace

TEST(ImageFormatGroup, BuildsTheTablesAttributesForEachSetUp)
{
    // The first two inquiries work together: 0x11000 says whether binning exists, and the binning
    // inquiry in which form. 0x0B has bits set, so the attribute is an enumeration of factors; 0
    // makes it a plain number. 0x6 sets bit 1 and an unrelated bit 2, so only BinningY appears,
    // and 0xFFFFFFF7 sets everything except the mirror's bit 3.
    struct Case {
        const char* setUp;
        uint32_t imageModeInquiry;   // 0x11000: bit 0 BinningX, bit 1 BinningY
        uint32_t binningInquiry;     // 0x11100 and 0x11120
        uint32_t imageFormatInquiry; // 0x12000: bit 3 MirrorX
        bool inquiriesFail;          // 0x11000 and 0x12000 cannot be read
        std::vector<sAttributeRow> rows;
    } cases[] = {
        {"nothing optional", 0, 0, 0, false, kAlways},
        {"inquiries failing", 0x3, 0x0B, 0x8, true, kAlways},
        {"binning x and y offered as factors 1x,2x,4x, mirror", 0x3, 0x0B, 0x8, false,
         With({Binning("BinningX", kEnum), Binning("BinningY", kEnum), kMirror})},
        {"binning x as a plain factor, no mirror", 0x1, 0, 0xFFFFFFF7, false,
         With({Binning("BinningX", kUint)})},
        {"binning y only, other bits set, mirror only", 0x6, 0, 0x8, false,
         With({Binning("BinningY", kUint), kMirror})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setUp);
        FakeRegisters regs;
        FillGeometry(regs);
        regs.regs[0x11000] = c.imageModeInquiry;
        regs.regs[0x11100] = c.binningInquiry;
        regs.regs[0x11120] = c.binningInquiry;
        regs.regs[0x12000] = c.imageFormatInquiry;
        // The registers keep values that would offer everything, but cannot be read. The build
        // must still succeed and just leave the optional attributes out.
        if (c.inquiriesFail)
            regs.failing = {0x11000, 0x12000};
        BuiltGroup group(regs, TcBuildImageFormatGroupFrom);
        ASSERT_EQ(group.result, 0u);
        EXPECT_EQ(DescribeAll(group.attributes), DescribeAll(c.rows));
    }
}

// The counterpart to the inquiries that may fail: these registers are needed to construct an
// attribute that is known to exist, so one failing read ends the whole build.
TEST(ImageFormatGroup, FailingConstructionReadsFailTheBuild)
{
    struct Case {
        const char* setUp;
        std::vector<uint32_t> failing;
    } cases[] = {
        {"pixel inquiry A", {0x12100}},
        {"pixel inquiry B", {0x12104}},
        {"horizontal maximum (Width)", {0x12110}},
        {"vertical maximum (Height, RegionY)", {0x12114}},
        {"binning inquiry", {0x11100}},
        {"binning maximum of the plain factor", {0x11124}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setUp);
        FakeRegisters regs;
        FillGeometry(regs);
        // Offers both binnings, without which the binning registers would never be read. Their own
        // inquiries stay 0, so both take the plain form and need their maximum; 0x11124 belongs to
        // BinningY.
        regs.regs[0x11000] = 0x3;
        regs.failing.insert(c.failing.begin(), c.failing.end());
        // Differs from the fake's usual Unplugged, which shows that the build hands on the status
        // of the register and not a fixed one.
        regs.failure = tTcStatus::Timeout;
        BuiltGroup group(regs, TcBuildImageFormatGroupFrom);
        EXPECT_EQ(group.result, TcErrTimeout);
    }
}

// Goes from the two inquiry words and the bit depth to the list of entries, then reads every entry
// back through the register.
TEST(PixelFormat, EntriesFollowTheInquiriesAndTheBitDepth)
{
    struct Case {
        const char* setUp;
        uint32_t a;
        uint32_t b;
        // Decides which code the 16-bit formats get, and whether they exist at all: Mono16 and
        // Bayer16 appear at depths 10 and 12, while the cases at 8 and 14 add nothing.
        uint32_t bitDepth;
        const char* joined;
        // For most formats the low byte of the code is the number of the inquiry bit: bit 1 gives
        // 0x01080001, bit 31 gives 0x0210001F, and bit 0 of the second word counts on as 0x20.
        // Bayer16 is different: the bit's place within its group of four picks the order, and the
        // depth picks the base. Bit 16 at depth 10 gives 0x0C and bit 13 gives 0x0D; bit 14 at
        // depth 12 gives 0x12.
        std::vector<uint32_t> codes; // in entry order
    } cases[] = {
        {"no pixel bit at all", 0, 0, 12, "", {}},
        {"Mono8", 1u << 1, 0, 8, "Mono8", {0x01080001}},
        {"Mono16 at depth 10", 1u << 3, 0, 10, "Mono16", {0x01100003}},
        {"Mono16 at depth 12 by bit 5", 1u << 5, 0, 12, "Mono16", {0x01100005}},
        {"Mono16 by both bits is one entry", (1u << 3) | (1u << 5), 0, 12, "Mono16", {0x01100005}},
        {"Mono16 at depth 8 adds nothing", (1u << 1) | (1u << 3), 0, 8, "Mono8", {0x01080001}},
        {"Bayer8 in two orders",
         (1u << 8) | (1u << 9),
         0,
         12,
         "Bayer8,Bayer8",
         {0x01080008, 0x01080009}},
        {"Bayer8 in four orders",
         0xF00,
         0,
         0,
         "Bayer8,Bayer8,Bayer8,Bayer8",
         {0x01080008, 0x01080009, 0x0108000A, 0x0108000B}},
        {"Bayer16 at depth 10",
         (1u << 16) | (1u << 13),
         0,
         10,
         "Bayer16,Bayer16",
         {0x0110000C, 0x0110000D}},
        {"Bayer16 at depth 12",
         (1u << 14) | (1u << 19),
         0,
         12,
         "Bayer16,Bayer16",
         {0x01100012, 0x01100013}},
        {"Bayer16 at depth 14 adds nothing", 0xFF000, 0, 14, "", {}},
        {"colour formats",
         0xF00000,
         0,
         12,
         "Rgb24,Bgr24,Rgba32,Bgra32",
         {0x02180014, 0x02180015, 0x02200016, 0x02200017}},
        {"Rgb48 at depth 10", 1u << 24, 0, 10, "Rgb48", {0x02300018}},
        {"Rgb48 at other depths", 1u << 26, 0, 8, "Rgb48", {0x0230001A}},
        {"YUV formats",
         (1u << 30) | (1u << 31),
         1,
         12,
         "Yuv411,Yuv422,Yuv444",
         {0x020C001E, 0x0210001F, 0x02180020}},
        {"bits no entry covers",
         (1u << 0) | (1u << 2) | (1u << 25) | (1u << 27),
         0xFFFFFFFE,
         12,
         "",
         {}},
        {"the simulator's colour camera",
         (1u << 1) | (1u << 9) | (1u << 17) | (0xFu << 20) | (1u << 26) | (3u << 30),
         1,
         12,
         "Mono8,Bayer8,Bayer16,Rgb24,Bgr24,Rgba32,Bgra32,Rgb48,Yuv411,Yuv422,Yuv444",
         {0x01080001, 0x01080009, 0x01100011, 0x02180014, 0x02180015, 0x02200016, 0x02200017,
          0x0230001A, 0x020C001E, 0x0210001F, 0x02180020}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setUp);
        FakeRegisters regs;
        regs.regs[0x12100] = c.a;
        regs.regs[0x12104] = c.b;
        cTcGigEAttrPixelType pixel(regs, c.bitDepth);
        ASSERT_EQ(pixel.Status(), 0u);
        EXPECT_EQ(Joined(pixel), c.joined);
        // Names can repeat, as with Bayer8, so the entries are counted as well as joined.
        ASSERT_EQ(pixel.EntryCount(), c.codes.size());
        // Each code is an entry, and the register holding it reads as its
        // name.
        for (uint32_t code : c.codes) {
            regs.regs[0x12120] = code;
            uint32_t value = 0;
            EXPECT_EQ(pixel.GetUint(value), 0u) << std::hex << code;
            EXPECT_EQ(value, code);
        }
    }
}

TEST(PixelFormat, SetByNameTakesTheFirstEntryAndByValueTheExactCode)
{
    FakeRegisters regs;
    // Bits 8 and 9 give two entries with the same name. Only the value can reach the second one,
    // and reading either back gives "Bayer8", so a name does not tell the two apart.
    regs.regs[0x12100] = (1u << 8) | (1u << 9);
    cTcGigEAttrPixelType pixel(regs, 12);
    EXPECT_EQ(pixel.SetString("Bayer8"), 0u);
    EXPECT_EQ(regs.regs[0x12120], 0x01080008u);
    EXPECT_EQ(pixel.SetUint(0x01080009), 0u);
    EXPECT_EQ(regs.regs[0x12120], 0x01080009u);
    EXPECT_EQ(Text(pixel), "Bayer8");
    // Mono8 exists as a format but this camera does not offer it, so both its code and its name
    // are refused.
    EXPECT_EQ(pixel.SetUint(0x01080001), TcErrOutOfRange);
    EXPECT_EQ(pixel.SetString("Mono8"), TcErrOutOfRange);
    // Not cached: every get asks the camera.
    int before = regs.reads;
    Text(pixel);
    Text(pixel);
    EXPECT_EQ(regs.reads, before + 2);
}

// A region attribute does not fail on a register outside its limits, as a plain number does. It
// answers the nearest limit and writes that back, so library and camera agree afterwards.
TEST(Region, ReadAboveTheMaximumAnswersTheMaximumAndTheCameraHoldsIt)
{
    FakeRegisters regs;
    FillGeometry(regs);
    // With a maximum of 640 the width of 1000 becomes 640. The offset of 700 becomes 639, as the
    // last possible start is one pixel below the maximum.
    regs.regs[0x12110] = 640;
    regs.regs[0x12124] = 1000;
    regs.regs[0x12128] = 0; // below Height's minimum of 1
    regs.regs[0x1212C] = 700;
    cTcGigEAttrRegionWidth width(regs);
    cTcGigEAttrRegionHeight height(regs);
    cTcGigEAttrRegionX regionX(regs);
    uint32_t value = 0;
    EXPECT_EQ(width.GetUint(value), 0u);
    EXPECT_EQ(value, 640u);
    EXPECT_EQ(regs.regs[0x12124], 640u);
    EXPECT_EQ(height.GetUint(value), 0u);
    EXPECT_EQ(value, 1u);
    EXPECT_EQ(regs.regs[0x12128], 1u);
    EXPECT_EQ(regionX.GetUint(value), 0u);
    EXPECT_EQ(value, 639u);
    EXPECT_EQ(regs.regs[0x1212C], 639u);
}

TEST(Region, LimitsComeFromTheMaximumRegisters)
{
    FakeRegisters regs;
    FillGeometry(regs);
    // An offset counts from 0, so its range ends one below the size: 1359 for a width of 1360, and
    // 1023 for a height of 1024.
    EXPECT_EQ(Range(*std::make_unique<cTcGigEAttrRegionWidth>(regs)), std::make_pair(1u, 1360u));
    EXPECT_EQ(Range(*std::make_unique<cTcGigEAttrRegionHeight>(regs)), std::make_pair(1u, 1024u));
    EXPECT_EQ(Range(*std::make_unique<cTcGigEAttrRegionX>(regs)), std::make_pair(0u, 1359u));
    EXPECT_EQ(Range(*std::make_unique<cTcGigEAttrRegionY>(regs)), std::make_pair(0u, 1023u));
    cTcGigEAttrRegionWidth width(regs);
    EXPECT_EQ(width.SetUint(1360), 0u);
    EXPECT_EQ(width.SetUint(1361), TcErrOutOfRange);
    EXPECT_EQ(width.SetUint(0), TcErrOutOfRange);
    // Never cached.
    int before = regs.reads;
    uint32_t value = 0;
    EXPECT_EQ(width.GetUint(value), 0u);
    EXPECT_EQ(width.GetUint(value), 0u);
    EXPECT_EQ(regs.reads, before + 2);
}

TEST(Region, OnlyRegionXBuildsWhenItsMaximumCannotBeRead)
{
    FakeRegisters regs;
    FillGeometry(regs);
    // Takes away both maximum registers before anything is built. Width, Height and RegionY read
    // theirs in the constructor and carry the error in Status(); RegionX puts the read off.
    regs.failing = {0x12110, 0x12114};
    EXPECT_EQ(cTcGigEAttrRegionWidth(regs).Status(), TcErrUnplugged);
    EXPECT_EQ(cTcGigEAttrRegionHeight(regs).Status(), TcErrUnplugged);
    EXPECT_EQ(cTcGigEAttrRegionY(regs).Status(), TcErrUnplugged);
    cTcGigEAttrRegionX regionX(regs);
    EXPECT_EQ(regionX.Status(), 0u);
    // Its limits are read at its first get.
    uint32_t value = 0;
    // The limits are still missing, so the get fails even though the offset's own register can be
    // read. Once the maximum is readable the same object recovers without being built again.
    EXPECT_EQ(regionX.GetUint(value), TcErrUnplugged);
    regs.failing.clear();
    regs.regs[0x1212C] = 8;
    EXPECT_EQ(regionX.GetUint(value), 0u);
    EXPECT_EQ(value, 8u);
    EXPECT_EQ(Range(regionX), std::make_pair(0u, 1359u));
}

// Invalidate only marks the limits as old. The mark stays through a failed reload and goes with
// the first successful one.
TEST(Region, InvalidateReloadsTheLimitsAtTheNextGet)
{
    FakeRegisters regs;
    FillGeometry(regs);
    cTcGigEAttrRegionWidth width(regs);
    // The limit changes after construction. The current width of 600 fits under both the old and
    // the new maximum, so no correction of the value mixes into this test.
    regs.regs[0x12110] = 680;
    regs.regs[0x12124] = 600;
    uint32_t value = 0;
    EXPECT_EQ(width.GetUint(value), 0u);
    EXPECT_EQ(Range(width), std::make_pair(1u, 1360u)); // kept until invalidated
    width.Invalidate();
    EXPECT_EQ(Range(width), std::make_pair(1u, 1360u)); // lazily
    // The reload belongs to the get: if the limit cannot be read, the get fails rather than
    // judging the width by the old 1360.
    regs.failing = {0x12110};
    EXPECT_EQ(width.GetUint(value), TcErrUnplugged);
    regs.failing.clear();
    EXPECT_EQ(width.GetUint(value), 0u);
    EXPECT_EQ(Range(width), std::make_pair(1u, 680u));
    // A get that also reloads needs more than one read. Exactly one here shows that only the value
    // was fetched.
    int before = regs.reads;
    EXPECT_EQ(width.GetUint(value), 0u);
    EXPECT_EQ(regs.reads, before + 1); // the mark is cleared
}

TEST(Region, BinningAndPixelFormatChangesReloadTheLimits)
{
    FakeRegisters regs;
    FillGeometry(regs);
    // Offers both binnings, and since their own inquiries read 0 they are plain factors. The raw
    // maxima of 3 set next allow factors up to 4, so the 2 and 4 used below are accepted.
    regs.regs[0x11000] = 0x3;
    regs.regs[0x11104] = 3;
    regs.regs[0x11124] = 3;
    BuiltGroup group(regs, TcBuildImageFormatGroupFrom);
    ASSERT_EQ(group.result, 0u);
    // The notices that reload the limits travel along these links, so they have to be in place
    // before the first binning change.
    ASSERT_EQ(TcLinkGigEDependencies(group.attributes, group.features), 0u);
    // Plays the camera halving its width. It has to come before the binning is set, because that
    // write sets off the reload. No get is needed between the write and the range below, unlike
    // after a bare Invalidate.
    regs.regs[0x12110] = 680;
    EXPECT_EQ(group["BinningX"].SetUint(2), 0u);
    EXPECT_EQ(Range(group["Width"]), std::make_pair(1u, 680u));
    EXPECT_EQ(Range(group["RegionX"]), std::make_pair(0u, 679u));
    regs.regs[0x12114] = 256;
    EXPECT_EQ(group["BinningY"].SetUint(4), 0u);
    EXPECT_EQ(Range(group["Height"]), std::make_pair(1u, 256u));
    EXPECT_EQ(Range(group["RegionY"]), std::make_pair(0u, 255u));
    regs.regs[0x12110] = 100;
    // The register already holds the code of Mono8. The write counts as a change all the same and
    // reloads the limits.
    EXPECT_EQ(group["PixelFormat"].SetString("Mono8"), 0u);
    EXPECT_EQ(Range(group["Width"]), std::make_pair(1u, 100u));
}

TEST(ImageFormatGroup, ValidityBitsJudgeTheirAttributes)
{
    FakeRegisters regs;
    FillGeometry(regs);
    regs.regs[0x11000] = 0x3;
    regs.regs[0x12000] = 0x8;
    BuiltGroup group(regs, TcBuildImageFormatGroupFrom);
    ASSERT_EQ(group.result, 0u);
    struct Case {
        // A status register with its bits. In 0x12010 bit 0 judges the pixel format and bit 1 the
        // four region attributes together; in 0x11010 each binning has a bit of its own.
        uint32_t status;
        uint32_t value;
        std::vector<const char*> invalid;
    } cases[] = {
        {0x12010, 1, {"PixelFormat"}},
        {0x12010, 2, {"Width", "Height", "RegionX", "RegionY"}},
        {0x11010, 1, {"BinningX"}},
        {0x11010, 2, {"BinningY"}},
    };
    for (const Case& c : cases) {
        // Both registers are cleared first, so a bit from the case before cannot add names to this
        // one.
        regs.regs[0x12010] = 0;
        regs.regs[0x11010] = 0;
        regs.regs[c.status] = c.value;
        std::vector<const char*> invalid;
        for (const char* name : {"PixelFormat", "Width", "Height", "RegionX", "RegionY",
                                 "TotalBytesPerFrame", "BinningX", "BinningY", "MirrorX"}) {
            bool isInvalid = false;
            EXPECT_EQ(group[name].IsInvalid(isInvalid), 0u);
            if (isInvalid)
                invalid.push_back(name);
        }
        EXPECT_EQ(invalid, c.invalid) << std::hex << c.status << " " << c.value;
    }
}

TEST(Binning, InquiryZeroIsAPlainFactorFromOneToMaximumPlusOne)
{
    FakeRegisters regs;
    // The register counts from 0, so a raw maximum of 3 means factors 1 to 4. Setting 4 stores 3,
    // and a stored 1 reads back as 2.
    regs.regs[0x11104] = 3;
    cTcGigEAttrBinningX binning(regs);
    ASSERT_EQ(binning.Status(), 0u);
    EXPECT_EQ(binning.Type(), kUint);
    EXPECT_EQ(Range(binning), std::make_pair(1u, 4u));
    EXPECT_EQ(binning.SetUint(4), 0u);
    EXPECT_EQ(regs.regs[0x11108], 3u);
    EXPECT_EQ(binning.SetUint(5), TcErrOutOfRange);
    EXPECT_EQ(binning.SetUint(0), TcErrOutOfRange);
    regs.regs[0x11108] = 1;
    binning.Invalidate();
    uint32_t value = 0;
    EXPECT_EQ(binning.GetUint(value), 0u);
    EXPECT_EQ(value, 2u);
    // Unlike the region attributes, binning does not correct a value beyond its range: the get is
    // refused.
    regs.regs[0x11108] = 4; // factor 5: beyond the range
    binning.Invalidate();
    EXPECT_EQ(binning.GetUint(value), TcErrOutOfRange);
    // The maximum saturates.
    regs.regs[0x11124] = 0xFFFFFFFF;
    cTcGigEAttrBinningY wide(regs);
    EXPECT_EQ(Range(wide), std::make_pair(1u, 0xFFFFFFFFu));
}

TEST(Binning, InquiryBitsOfferFactorsByName)
{
    FakeRegisters regs;
    // 0x0B sets bits 0, 1 and 3, and bit n stands for the factor n + 1, hence 1x, 2x and 4x. The
    // register takes the bit number, so "4x" stores 3. "3x" would be bit 2, which is not set.
    regs.regs[0x11100] = 0x0B;
    // The two ends of the inquiry: bit 0 gives 1x and bit 31 gives 32x.
    regs.regs[0x11120] = 0x80000001;
    cTcGigEAttrBinningX binning(regs);
    ASSERT_EQ(binning.Status(), 0u);
    EXPECT_EQ(binning.Type(), kEnum);
    EXPECT_EQ(Joined(binning), "1x,2x,4x");
    EXPECT_EQ(binning.SetString("4x"), 0u);
    EXPECT_EQ(regs.regs[0x11108], 3u);
    EXPECT_EQ(binning.SetString("3x"), TcErrOutOfRange);
    // By value this means "2x" and not a factor of 1, unlike SetUint(1) on the plain form.
    EXPECT_EQ(binning.SetUint(1), 0u); // by value: the bit number
    EXPECT_EQ(regs.regs[0x11108], 1u);
    regs.regs[0x11108] = 0;
    binning.Invalidate();
    EXPECT_EQ(Text(binning), "1x");
    cTcGigEAttrBinningY y(regs);
    EXPECT_EQ(Joined(y), "1x,32x");
}

TEST(ImageFormatGroup, FrameSizeIsReadOnlyAndReadEveryTime)
{
    FakeRegisters regs;
    FillGeometry(regs);
    BuiltGroup group(regs, TcBuildImageFormatGroupFrom);
    ASSERT_EQ(group.result, 0u);
    pTcAttribute& size = group["TotalBytesPerFrame"];
    regs.regs[0x12200] = 1360 * 1024;
    uint32_t value = 0;
    EXPECT_EQ(size.GetUint(value), 0u);
    EXPECT_EQ(value, 1360u * 1024u);
    // No Invalidate comes before the second get, so seeing the new value proves a fresh read. The
    // largest 32-bit value also shows that no upper limit is applied to the frame size.
    regs.regs[0x12200] = 0xFFFFFFFF;
    EXPECT_EQ(size.GetUint(value), 0u);
    EXPECT_EQ(value, 0xFFFFFFFFu);
    EXPECT_EQ(size.SetUint(1), TcErrForbidden);
}

TEST(ImageFormatGroup, MirrorXIsBitZeroOfItsRegister)
{
    FakeRegisters regs;
    FillGeometry(regs);
    regs.regs[0x12000] = 0x8;
    // Another bit is set while bit 0 is clear. The name must be Off although the register is not
    // 0, and switching on must keep that bit, giving 0x11.
    regs.regs[0x12134] = 0x10;
    BuiltGroup group(regs, TcBuildImageFormatGroupFrom);
    ASSERT_EQ(group.result, 0u);
    pTcAttribute& mirror = group["MirrorX"];
    EXPECT_EQ(Joined(mirror), "Off,On");
    EXPECT_EQ(Text(mirror), "Off");
    EXPECT_EQ(mirror.SetString("On"), 0u);
    EXPECT_EQ(regs.regs[0x12134], 0x11u);
}
