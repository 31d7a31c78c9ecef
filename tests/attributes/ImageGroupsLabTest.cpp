// The information and image format groups of simulated cameras, opened and
// driven through the public interface in a network lab.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "LabSupport.h"

using namespace std::chrono_literals;
using labsupport::IdOf;
using labsupport::WaitForCount;
using tessra::test::NetLab;
using tessra::test::SimCamera;

namespace {

// Fixture for tests that open one simulated camera through Open and then work on the handle it
// stores. The helpers check their calls with EXPECT, so a failed call is reported with the
// attribute's name where one is given and the test goes on with a zero or an empty text.
class ImageGroupsLab : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The handle is still null when Open stopped before the camera was opened, so there is
        // nothing to close. Closing comes before TcUnInitialize, which runs in either case.
        if (camera) {
            EXPECT_EQ(TcCameraClose(camera), TcErrNone);
        }
        TcUnInitialize();
    }

    // One camera of the profile, opened as master.
    void Open(const char* profile, uint32_t access = TcAccessMaster)
    {
        SimCamera added = lab.addCamera("cam1", profile);
        ASSERT_EQ(TcInitialize(), TcErrNone);
        // The camera joins the lab before TcInitialize, but it has to be counted before its id can
        // be opened, hence the wait of up to five seconds.
        ASSERT_TRUE(WaitForCount(1, 5s));
        id = IdOf(added);
        ASSERT_EQ(TcCameraOpen(id, access, &camera), TcErrNone);
    }

    uint32_t Number(const char* name) { return labsupport::AttrNumber(camera, name); }
    std::string Text(const char* name) { return labsupport::AttrText(camera, name); }

    std::string Entry(const char* name)
    {
        // Zeroed first, so a refused call returns an empty string instead of stray bytes.
        char text[64] = {};
        EXPECT_EQ(TcAttrEnumGet(camera, name, text, sizeof text, nullptr), TcErrNone) << name;
        return text;
    }

    std::string Entries(const char* name)
    {
        // Receives the names joined by commas. The longest list here, that of the Bayer camera,
        // takes 73 characters plus the terminator.
        char text[256] = {};
        EXPECT_EQ(TcAttrRangeEnum(camera, name, text, sizeof text, nullptr), TcErrNone) << name;
        return text;
    }

    std::pair<uint32_t, uint32_t> Range(const char* name)
    {
        uint32_t min = 0;
        uint32_t max = 0;
        EXPECT_EQ(TcAttrRangeUint32(camera, name, &min, &max), TcErrNone) << name;
        return {min, max};
    }

    // What the camera holds, read past the attributes.
    uint32_t Register(uint32_t address)
    {
        uint32_t value = 0;
        uint32_t done = 0;
        EXPECT_EQ(_Tc_Factory_Test_10(camera, 1, &address, &value, &done), TcErrNone);
        return value;
    }

    // Destroyed only after TearDown has run, so the simulated camera is still there when its
    // handle is closed.
    NetLab lab;
    uint32_t id = 0;
    hTcCamera camera = nullptr;
};

} // namespace

TEST_F(ImageGroupsLab, MonoCameraDescribesItself)
{
    Open("mono");
    EXPECT_EQ(Number("UniqueId"), id);
    EXPECT_EQ(Text("ModelName"), "TS-1360M");
    EXPECT_EQ(Text("CameraName"), "TS-1360M"); // no user-defined name yet
    EXPECT_EQ(Number("PartNumber"), 1360u);
    EXPECT_EQ(Text("PartVersion"), "A");
    EXPECT_EQ(Text("PartRevision"), "B");
    sTcCameraInfo described{};
    ASSERT_EQ(TcCameraInfo(id, &described), TcErrNone);
    const char* serial = std::strrchr(described.SerialString, '-'); // "02-1360A-00001"
    ASSERT_NE(serial, nullptr);
    // The number is what follows the last dash, read as decimal: "00001" gives 1.
    EXPECT_EQ(Number("SerialNumber"), std::strtoul(serial + 1, nullptr, 10));
    EXPECT_EQ(Number("FirmwareVerMajor"), 1u);
    EXPECT_EQ(Number("FirmwareVerBuild"), 42u);
    EXPECT_EQ(Entry("SensorType"), "Mono");
    EXPECT_EQ(Number("SensorWidth"), 1360u);
    EXPECT_EQ(Number("SensorHeight"), 1024u);
    EXPECT_EQ(Number("SensorBits"), 12u);
    EXPECT_EQ(Number("TimeStampFrequency"), 1'000'000'000u);
    // 640 is a plausible width, so the refusal comes from the attribute being constant and not
    // from the value.
    EXPECT_EQ(TcAttrUint32Set(camera, "SensorWidth", 640), TcErrForbidden);

    sTcAttrInfo info{};
    ASSERT_EQ(TcAttrInfo(camera, "SerialNumber", &info), TcErrNone);
    EXPECT_EQ(info.type, TcAttrTypeUint32);
    EXPECT_EQ(info.flags, uint32_t{TcFlagRead | TcFlagConst});
    EXPECT_STREQ(info.category, "/Info/Part");
    EXPECT_EQ(info.impact, nullptr);

    // The user-defined name is the camera's.
    EXPECT_EQ(TcAttrStringSet(camera, "CameraName", "bay 4"), TcErrNone);
    EXPECT_EQ(Text("CameraName"), "bay 4");
    uint8_t block[16] = {};
    // Reads the 16 bytes from the camera itself, which shows that the new name reached it and was
    // not merely remembered on the host.
    EXPECT_EQ(_Tc_Factory_Test_12(camera, 0xE8, 16, block), TcErrNone);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(block)), "bay 4");
}

TEST_F(ImageGroupsLab, MonoCameraImageGeometryFollowsItsWrites)
{
    Open("mono");
    EXPECT_EQ(Entries("PixelFormat"), "Mono8,Mono16");
    EXPECT_EQ(Entry("PixelFormat"), "Mono8");
    EXPECT_EQ(Range("Width"), std::make_pair(1u, 1360u));
    // The offset starts at 0 and must leave at least one row, so 1024 rows allow 1023 at most.
    EXPECT_EQ(Range("RegionY"), std::make_pair(0u, 1023u));
    EXPECT_EQ(Number("Width"), 1360u);
    EXPECT_EQ(Number("TotalBytesPerFrame"), 1360u * 1024u);

    // The steps from here on build on each other: the binning checks at the end rely on the width
    // and offset written before them.
    EXPECT_EQ(TcAttrUint32Set(camera, "Width", 640), TcErrNone);
    EXPECT_EQ(Register(0x12124), 640u);
    EXPECT_EQ(Number("Width"), 640u);
    EXPECT_EQ(Number("TotalBytesPerFrame"), 640u * 1024u);
    EXPECT_EQ(TcAttrUint32Set(camera, "Width", 1361), TcErrOutOfRange);
    // 720 + 640 = 1360, so the region ends exactly at the sensor's edge and the width stays valid.
    EXPECT_EQ(TcAttrUint32Set(camera, "RegionX", 720), TcErrNone);
    EXPECT_EQ(Register(0x1212C), 720u);
    EXPECT_EQ(TcAttrIsValid(camera, "Width"), TcErrNone);

    EXPECT_EQ(TcAttrEnumSet(camera, "PixelFormat", "Mono16"), TcErrNone);
    EXPECT_EQ(Register(0x12120), 0x01100005u); // 12 bits
    // Each 12-bit pixel takes two bytes, which doubles the frame from 655,360 to 1,310,720 bytes.
    EXPECT_EQ(Number("TotalBytesPerFrame"), 640u * 1024u * 2u);

    // The plain binning factor: 1 to 4, the register holds it minus 1, and
    // the region's limits follow.
    EXPECT_EQ(Range("BinningX"), std::make_pair(1u, 4u));
    EXPECT_EQ(Number("BinningX"), 1u);
    EXPECT_EQ(TcAttrUint32Set(camera, "BinningX", 2), TcErrNone);
    EXPECT_EQ(Register(0x11108), 1u);
    // 1360 / 2 = 680 columns are left, so the offset ends at 679. The width of 640 still fits,
    // while the offset of 720 does not.
    EXPECT_EQ(Range("Width"), std::make_pair(1u, 680u));
    EXPECT_EQ(Range("RegionX"), std::make_pair(0u, 679u));
    EXPECT_EQ(Number("RegionX"), 679u); // the camera pulled it in

    EXPECT_EQ(Entry("MirrorX"), "Off");
    EXPECT_EQ(TcAttrEnumSet(camera, "MirrorX", "On"), TcErrNone);
    EXPECT_EQ(Register(0x12134), 1u);
}

TEST_F(ImageGroupsLab, BayerCameraOffersItsFormatsAndBinningFactors)
{
    Open("bayer");
    EXPECT_EQ(Text("ModelName"), "TS-1360C");
    EXPECT_EQ(Entry("SensorType"), "Bayer");
    EXPECT_EQ(Number("PartNumber"), 1361u);
    EXPECT_EQ(Number("SensorWidth"), 1360u);
    EXPECT_EQ(Entries("PixelFormat"),
              "Mono8,Bayer8,Bayer16,Rgb24,Bgr24,Rgba32,Bgra32,Rgb48,Yuv411,Yuv422,Yuv444");
    EXPECT_EQ(Entry("PixelFormat"), "Bayer8");
    // An enum attribute can also be read as a number, which is the format's code. Setting by
    // number works too, as the step with 0x02180020 shows.
    EXPECT_EQ(Number("PixelFormat"), 0x01080009u);
    EXPECT_EQ(TcAttrEnumSet(camera, "PixelFormat", "Bayer16"), TcErrNone);
    EXPECT_EQ(Register(0x12120), 0x01100011u);
    EXPECT_EQ(TcAttrUint32Set(camera, "PixelFormat", 0x02180020), TcErrNone);
    EXPECT_EQ(Entry("PixelFormat"), "Yuv444");

    // On this camera binning is an enum of named factors, not the number range of the mono camera,
    // so 3 is not on offer. The register still holds the factor minus 1: "2x" is stored as 1.
    EXPECT_EQ(Entries("BinningX"), "1x,2x,4x");
    EXPECT_EQ(Entries("BinningY"), "1x,2x,4x");
    EXPECT_EQ(TcAttrEnumSet(camera, "BinningY", "2x"), TcErrNone);
    EXPECT_EQ(Register(0x11128), 1u);
    EXPECT_EQ(Entry("BinningY"), "2x");

    EXPECT_EQ(TcAttrUint32Set(camera, "Height", 512), TcErrNone);
    EXPECT_EQ(Number("Height"), 512u);
    EXPECT_EQ(Register(0x12128), 512u);
}

TEST_F(ImageGroupsLab, MonitorOpenBuildsTheSameGroups)
{
    Open("mono", TcAccessMonitor);
    EXPECT_EQ(Number("UniqueId"), id);
    EXPECT_EQ(Entries("PixelFormat"), "Mono8,Mono16");
    EXPECT_EQ(Number("Width"), 1360u);
    // The same write succeeds for a master. Under monitor access the attributes are built and
    // readable, but the width is refused.
    EXPECT_EQ(TcAttrUint32Set(camera, "Width", 640), TcErrForbidden);
}
