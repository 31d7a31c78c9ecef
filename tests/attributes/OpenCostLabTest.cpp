// What an open costs and what it builds, counted at the simulated camera:
// the catalogue of every profile against the one recorded in
// tests/attributes/golden (names, kinds and values), the GVCP commands an
// open, a close and a get take, and cameras that advertise what they lack.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "LabSupport.h"

using namespace std::chrono_literals;
using labsupport::IdOf;
using labsupport::WaitForCount;
using tessra::test::NetLab;
using tessra::test::SimCamera;

namespace {

const char* const kProfiles[] = {"mono",           "bayer",  "trigger-features",
                                 "single-trigger", "events", "legacy"};

// The most GVCP commands a full open and close of a camera with
// multi-register access may take.
constexpr uint64_t kOpenCloseBudget = 25;

class OpenCostLab : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (camera)
            TcCameraClose(camera);
        TcUnInitialize();
    }

    void Start(const std::string& profile, const std::vector<std::string>& faults = {})
    {
        sim = lab.addCamera("cam1", profile, {}, faults);
        ASSERT_EQ(TcInitialize(), TcErrNone);
        ASSERT_TRUE(WaitForCount(1, 10s));
    }

    eTcError Open() { return TcCameraOpen(IdOf(sim), TcAccessMaster, &camera); }

    void Close()
    {
        ASSERT_EQ(TcCameraClose(camera), TcErrNone);
        camera = nullptr;
    }

    // GVCP commands the camera has received since it started.
    uint64_t Commands()
    {
        std::optional<uint64_t> commands = lab.statusCount("cam1", "commands");
        EXPECT_TRUE(commands.has_value()) << lab.control("cam1", "status");
        return commands.value_or(0);
    }

    // Every attribute with its kind and flags, and the value of every
    // readable one that does not change by itself, one line each.
    std::string Catalogue()
    {
        const char* const* names = nullptr;
        uint32_t count = 0;
        EXPECT_EQ(TcAttrList(camera, &names, &count), TcErrNone);
        std::ostringstream out;
        for (uint32_t i = 0; i < count; ++i) {
            sTcAttrInfo info{};
            EXPECT_EQ(TcAttrInfo(camera, names[i], &info), TcErrNone) << names[i];
            out << names[i] << " type " << info.type << " flags " << info.flags;
            if ((info.flags & TcFlagRead) && !(info.flags & TcFlagVolatile))
                out << " = " << Value(names[i], info.type);
            out << "\n";
        }
        return out.str();
    }

    std::string Value(const char* name, uint32_t type)
    {
        std::ostringstream out;
        eTcError result = TcErrNone;
        if (type == TcAttrTypeUint32) {
            uint32_t value = 0;
            result = TcAttrUint32Get(camera, name, &value);
            out << value;
        } else if (type == TcAttrTypeFloat32) {
            float value = 0;
            result = TcAttrFloat32Get(camera, name, &value);
            out << value;
        } else if (type == TcAttrTypeEnum || type == TcAttrTypeString) {
            char text[256] = {};
            result = type == TcAttrTypeEnum
                         ? TcAttrEnumGet(camera, name, text, sizeof text, nullptr)
                         : TcAttrStringGet(camera, name, text, sizeof text, nullptr);
            out << text;
        } else {
            return "(command)";
        }
        return result == TcErrNone ? out.str() : "status " + std::to_string(result);
    }

    NetLab lab;
    SimCamera sim;
    hTcCamera camera = nullptr;
};

std::string GoldenPath(const std::string& profile)
{
    return std::string(TESSRA_SOURCE_DIR) + "/tests/attributes/golden/" + profile + ".txt";
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

// The catalogue each profile builds, its values included, is the one
// recorded; TESSRA_WRITE_GOLDEN=1 records it anew.
TEST_F(OpenCostLab, EveryProfileBuildsTheRecordedCatalogue)
{
    for (const char* profile : kProfiles) {
        SCOPED_TRACE(profile);
        Start(profile);
        ASSERT_EQ(Open(), TcErrNone);
        std::string built = Catalogue();
        if (std::getenv("TESSRA_WRITE_GOLDEN")) {
            std::ofstream(GoldenPath(profile)) << built;
        } else {
            EXPECT_EQ(built, ReadFile(GoldenPath(profile)));
        }
        Close();
        TcUnInitialize();
        lab.removeCamera("cam1");
    }
}

// Inquiry and capability registers are read once, and registers that do
// not depend on one another share a command.
TEST_F(OpenCostLab, AnOpenAndCloseTakeAFewCommandsOnEveryProfile)
{
    for (const char* profile : kProfiles) {
        SCOPED_TRACE(profile);
        Start(profile);
        uint64_t before = Commands();
        ASSERT_EQ(Open(), TcErrNone);
        Close();
        uint64_t taken = Commands() - before;
        std::printf("%s: open and close took %llu GVCP commands\n", profile,
                    static_cast<unsigned long long>(taken));
        EXPECT_LE(taken, kOpenCloseBudget);
        TcUnInitialize();
        lab.removeCamera("cam1");
    }
}

// A get of a value that has not changed is one round trip: its dependents
// hear nothing of it.
TEST_F(OpenCostLab, AGetOfAnUnchangedValueIsOneCommand)
{
    Start("mono");
    ASSERT_EQ(Open(), TcErrNone);
    for (const char* name : {"Width", "ExposureValue", "TotalBytesPerFrame"}) {
        sTcAttrInfo info{};
        ASSERT_EQ(TcAttrInfo(camera, name, &info), TcErrNone);
        Value(name, info.type); // the first read may tell its dependents
        uint64_t before = Commands();
        for (int i = 0; i < 3; ++i)
            EXPECT_NE(Value(name, info.type).rfind("status", 0), 0u) << name;
        EXPECT_EQ(Commands() - before, 3u) << name;
    }
}

// A camera that lists a register it does not serve, or states a count
// there cannot be, opens with what it does serve.
TEST_F(OpenCostLab, ACameraAdvertisingWhatItLacksOpensWithoutIt)
{
    struct Case {
        const char* what;
        const char* profile;
        std::vector<std::string> faults;
        const char* missing; // left out of the catalogue; nullptr: none
        const char* present;
    };
    const Case cases[] = {
        {"single-trigger model without its mode inquiry",
         "single-trigger",
         {"unserve 0x13120"},
         "TriggerMode",
         "SoftwareTrigger"},
        {"a configuration-file count of 2^32 - 1",
         "mono",
         {"reg 0x17100 4294967295"},
         nullptr,
         "ConfigFileIndex"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start(c.profile, c.faults);
        ASSERT_EQ(Open(), TcErrNone);
        if (c.missing) {
            EXPECT_EQ(TcAttrIsAvailable(camera, c.missing), TcErrNotFound);
        }
        EXPECT_EQ(TcAttrIsAvailable(camera, c.present), TcErrNone);
        EXPECT_EQ(TcAttrIsAvailable(camera, "Width"), TcErrNone);
        Close();
        TcUnInitialize();
        lab.removeCamera("cam1");
    }
}

// A camera whose maximum width reads 0 offers no width the application
// could set: the attribute is unavailable, its range and value too.
TEST_F(OpenCostLab, AnInvertedRangeMakesTheAttributeUnavailable)
{
    Start("mono", {"reg 0x12110 0"});
    ASSERT_EQ(Open(), TcErrNone);
    uint32_t min = 0;
    uint32_t max = 0;
    uint32_t value = 0;
    EXPECT_EQ(TcAttrRangeUint32(camera, "Width", &min, &max), TcErrUnavailable);
    EXPECT_EQ(TcAttrUint32Get(camera, "Width", &value), TcErrUnavailable);
    EXPECT_EQ(TcAttrUint32Set(camera, "Width", 640), TcErrUnavailable);
    EXPECT_EQ(TcAttrUint32Get(camera, "Height", &value), TcErrNone);
}
