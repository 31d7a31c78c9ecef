// The attribute catalogue of simulated cameras through the public
// interface: the exact set each profile builds, a round trip through every
// attribute, and what the cache does for master and monitor opens.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "LabSupport.h"

using namespace std::chrono_literals;
using labsupport::IdOf;
using labsupport::WaitForCount;
using tessra::test::NetLab;
using tessra::test::SimCamera;

namespace {

constexpr uint32_t C = TcAttrTypeCommand;
constexpr uint32_t S = TcAttrTypeString;
constexpr uint32_t E = TcAttrTypeEnum;
constexpr uint32_t U = TcAttrTypeUint32;
constexpr uint32_t F = TcAttrTypeFloat32;

struct Expected {
    const char* name;
    uint32_t type;
    // Compared whole, so one bit too many fails as well as one too few: 3 is 2 plus 1, 5 is 4 plus
    // 1 and 9 is 8 plus 1.
    uint32_t flags;
    const char* category;
    // Left out of a row it stays null, and the library must then report no impact either; Text
    // turns a null on both sides into the same word.
    const char* impact = nullptr;
};
using tSet = std::vector<Expected>;

// A comma-separated list of categories, compared as one string, so their order counts.
constexpr const char* kGeometry = "/ImageFormat,/ImageMode,/GigE/StreamHold";
constexpr const char* kOffset = "/ImageFormat,/ImageMode";

// Every simulated camera answers the part-number layout 1 and has a
// readable user-defined name, so its name is writable.
const tSet kInformation = {
    {"UniqueId", U, 9, "/Info"},
    {"PartNumber", U, 9, "/Info/Part"},
    {"PartVersion", S, 9, "/Info/Part"},
    {"PartRevision", S, 9, "/Info/Part"},
    {"TimeStampFrequency", U, 9, "/Info"},
    {"SerialNumber", U, 9, "/Info/Part"},
    {"CameraName", S, 3, "/Info"},
    {"ModelName", S, 9, "/Info"},
    {"FirmwareVerMajor", U, 9, "/Info/Firmware"},
    {"FirmwareVerMinor", U, 9, "/Info/Firmware"},
    {"FirmwareVerBuild", U, 9, "/Info/Firmware"},
    {"SensorType", E, 9, "/Info/Sensor"},
    {"SensorWidth", U, 9, "/Info/Sensor"},
    {"SensorHeight", U, 9, "/Info/Sensor"},
    {"SensorBits", U, 9, "/Info/Sensor"},
};

// Binning on both axes and the mirror are offered by every profile; the
// binning is an enumeration where the camera lists its factors.
tSet ImageFormat(uint32_t binningType)
{
    // The binning type is E for bayer and U for the other profiles; nothing else in this block
    // changes between them. TotalBytesPerFrame alone has no write bit, so the round trip only
    // reads it.
    return {
        {"PixelFormat", E, 3, "/ImageFormat",
         "/ImageFormat,/ImageMode,/GigE/StreamHold,/Acquisition/Trigger"},
        {"Width", U, 3, "/ImageFormat/ROI", kGeometry},
        {"Height", U, 3, "/ImageFormat/ROI", kGeometry},
        {"RegionX", U, 3, "/ImageFormat/ROI", kOffset},
        {"RegionY", U, 3, "/ImageFormat/ROI", kOffset},
        {"TotalBytesPerFrame", U, 1, "/ImageFormat"},
        {"BinningX", binningType, 3, "/ImageMode", kGeometry},
        {"BinningY", binningType, 3, "/ImageMode", kGeometry},
        {"MirrorX", E, 3, "/ImageFormat"},
    };
}

// Every profile has the acquisition command register with abort, and the
// continuous, single-frame and multi-frame modes.
const tSet kAcquisition = {
    {"AcquisitionMode", E, 3, "/Acquisition"},
    {"AcquisitionStart", C, 2, "/Acquisition"},
    {"AcquisitionStop", C, 2, "/Acquisition"},
    {"AcquisitionAbort", C, 2, "/Acquisition"},
    {"FrameRate", F, 3, "/Acquisition/Trigger", "/Controls/Exposure"},
};

// Without the acquisition command register the start and stop commands go
// to the mode register, and there is no abort.
const tSet kAcquisitionWithoutCommandRegister = {
    {"AcquisitionMode", E, 3, "/Acquisition"},
    {"AcquisitionStart", C, 2, "/Acquisition"},
    {"AcquisitionStop", C, 2, "/Acquisition"},
    {"FrameRate", F, 3, "/Acquisition/Trigger", "/Controls/Exposure"},
};

// Takes the place of the FrameStart block in the single-trigger profile, where the names carry no
// such prefix.
const tSet kSingleTrigger = {
    {"TriggerMode", E, 3, "/Acquisition/Trigger"},
    {"SoftwareTrigger", C, 2, "/Acquisition/Trigger"},
    {"ExternalTriggerEvent", E, 3, "/Acquisition/Trigger"},
    {"ExternalTriggerDelay", U, 3, "/Acquisition/Trigger"},
};

// Multi-frame mode is offered, the recorder is not.
const tSet kFrameCount = {{"AcquisitionFrameCount", U, 3, "/Acquisition"}};

// A made-up name that lives as long as the tables pointing at it.
const char* Kept(const std::string& text)
{
    // A deque does not move its elements when it grows at the end, so earlier c_str pointers stay
    // good. In a vector the strings would move, and a short one usually keeps its text inside
    // itself. Being static, the store lasts until the program ends.
    static std::deque<std::string> kept;
    kept.push_back(text);
    return kept.back().c_str();
}

// A trigger feature whose block offers event and delay.
tSet Trigger(const std::string& prefix, const char* category, bool software)
{
    // FrameStart and TriggerMode become FrameStartTriggerMode.
    auto name = [&](const char* suffix) { return Kept(prefix + suffix); };
    tSet set = {
        {name("TriggerMode"), E, 3, category},
        {name("TriggerEvent"), E, 3, category},
        {name("TriggerDelay"), U, 3, category},
    };
    // True for FrameStart alone; the AcqStart, AcqEnd and AcqRec blocks have three rows each.
    if (software)
        set.push_back({name("TriggerSoftware"), C, 2, category});
    return set;
}

// Digital I/O: the input levels when any input is offered, the output
// levels always, and each offered output and strobe.
tSet Io(unsigned outputs, unsigned strobes)
{
    // Two fixed rows, then two for an output and four for a strobe: Io(2, 1) gives 10 rows and
    // Io(4, 4) gives 26.
    tSet set = {{"SyncInLevels", U, 5, "/IO/SyncIn"}, {"SyncOutGpoLevels", U, 3, "/IO/SyncOut"}};
    for (unsigned n = 1; n <= outputs; ++n) {
        const std::string N = std::to_string(n);
        const char* category = Kept("/IO/SyncOut/" + N);
        set.push_back({Kept("SyncOut" + N + "Mode"), E, 3, category});
        set.push_back({Kept("SyncOut" + N + "Invert"), E, 3, category});
    }
    for (unsigned n = 1; n <= strobes; ++n) {
        const std::string N = std::to_string(n);
        const char* category = Kept("/IO/Strobe/" + N);
        set.push_back({Kept("Strobe" + N + "Mode"), E, 3, category});
        set.push_back({Kept("Strobe" + N + "ControlledDuration"), E, 3, category});
        set.push_back({Kept("Strobe" + N + "Delay"), U, 3, category});
        set.push_back({Kept("Strobe" + N + "Duration"), U, 3, category});
    }
    return set;
}

// Exposure and gain with their automatic settings, and the offset.
constexpr const char* kExposure = "/Controls/Exposure";
constexpr const char* kExposureAuto = "/Controls/Exposure/Auto";
constexpr const char* kGain = "/Controls/Gain";
constexpr const char* kGainAuto = "/Controls/Gain/Auto";
constexpr const char* kBalance = "/Controls/Whitebalance";
constexpr const char* kBalanceAuto = "/Controls/Whitebalance/Auto";

// Kept apart from the automatic settings because legacy has these two rows and not the others.
const tSet kExposureControls = {
    {"ExposureValue", U, 3, kExposure, "/Controls/Exposure,/Acquisition/Trigger"},
    {"ExposureMode", E, 3, kExposure, kExposure},
};
// Only the two limits name an impact; the other six rows must report none.
const tSet kExposureAutomatic = {
    {"ExposureAutoMin", U, 3, kExposureAuto, kExposure},
    {"ExposureAutoMax", U, 3, kExposureAuto, kExposure},
    {"ExposureAutoAlg", E, 3, kExposureAuto},
    {"ExposureAutoTarget", U, 3, kExposureAuto},
    {"ExposureAutoRate", U, 3, kExposureAuto},
    {"ExposureAutoOutliers", U, 3, kExposureAuto},
    {"ExposureAutoAdjustTol", U, 3, kExposureAuto},
    {"ExposureAutoAdjustDelay", U, 3, kExposureAuto},
};
const tSet kGainControls = {
    {"GainValue", U, 3, kGain, kGain},
    {"GainMode", E, 3, kGain, kGain},
};
// Unlike exposure, all seven rows here name an impact, the category /Controls/Gain.
const tSet kGainAutomatic = {
    {"GainAutoMin", U, 3, kGainAuto, kGain},         {"GainAutoMax", U, 3, kGainAuto, kGain},
    {"GainAutoTarget", U, 3, kGainAuto, kGain},      {"GainAutoRate", U, 3, kGainAuto, kGain},
    {"GainAutoOutliers", U, 3, kGainAuto, kGain},    {"GainAutoAdjustTol", U, 3, kGainAuto, kGain},
    {"GainAutoAdjustDelay", U, 3, kGainAuto, kGain},
};
const tSet kWhiteBalance = {
    {"WhitebalValueRed", U, 3, kBalance},
    {"WhitebalValueBlue", U, 3, kBalance},
    {"WhitebalMode", E, 3, kBalance, kBalance},
    {"WhitebalAutoAlg", E, 3, kBalanceAuto},
    {"WhitebalAutoRate", U, 3, kBalanceAuto},
    {"WhitebalAutoAdjustTol", U, 3, kBalanceAuto},
    {"WhitebalAutoAdjustDelay", U, 3, kBalanceAuto},
};
// The impact of OffsetMode is the exposure category, not its own, so filling it in after the
// pattern of GainMode would fail the test.
const tSet kOffsetControls = {
    {"OffsetValue", U, 3, "/Controls/Offset"},
    {"OffsetMode", E, 3, "/Controls/Offset", kExposure},
};
const tSet kDspSubregion = {
    {"DSPSubregionLeft", U, 3, "/Controls/DSP"},
    {"DSPSubregionTop", U, 3, "/Controls/DSP"},
    {"DSPSubregionRight", U, 3, "/Controls/DSP"},
    {"DSPSubregionBottom", U, 3, "/Controls/DSP"},
};
// Part of bayer only. The latency has no write bit, so the round trip reads it and moves on.
const tSet kDspContinuous = {
    {"DSPContinuousMode", E, 3, "/Controls/DSP"},
    {"DSPContinuousLatency", U, 5, "/Controls/DSP"},
};
// Loading has the impact /, the root that every category path starts with.
const tSet kConfigFiles = {
    {"ConfigFilePowerUp", E, 3, "/ConfigFile"},
    {"ConfigFileIndex", E, 3, "/ConfigFile"},
    {"ConfigFileSave", C, 2, "/ConfigFile"},
    {"ConfigFileLoad", C, 2, "/ConfigFile", "/"},
};
const tSet kIris = {
    {"IrisMode", E, 3, "/Controls/Iris"},          {"IrisAutoTarget", U, 3, "/Controls/Iris"},
    {"IrisVideoLevelMin", U, 3, "/Controls/Iris"}, {"IrisVideoLevelMax", U, 3, "/Controls/Iris"},
    {"IrisVideoLevel", U, 5, "/Controls/Iris"},
};
const tSet kDefectMasks = {
    {"DefectMaskColumnEnable", E, 3, "/Controls/DefectMask"},
    {"DefectMaskPixelEnable", E, 3, "/Controls/DefectMask"},
};
// Part of the shared controls set, so every profile except legacy must offer all seven.
const tSet kEngineering = {
    {"EngineeringTest1", U, 3, "/Engineering"},
    {"EngineeringTest2", U, 3, "/Engineering"},
    {"EngineeringTest3", U, 3, "/Engineering"},
    {"EngineeringTest4", U, 3, "/Engineering"},
    {"SHP", U, 3, "/Engineering"},
    {"SHD", U, 3, "/Engineering"},
    {"DOUTPHASEP", U, 3, "/Engineering"},
};

// Every profile offers the bandwidth limit and nothing else of the stream
// inquiry; the multicast pair comes with a master open.
const tSet kGigE = {
    {"HeartbeatTimeout", U, 3, "/GigE", "/GigE"},
    {"HeartbeatInterval", U, 3, "/GigE", "/GigE"},
    {"PacketSize", U, 3, "/GigE", kGeometry},
    {"StreamBytesPerSecond", U, 3, "/GigE", "/GigE,/Acquisition/Trigger"},
    {"DeviceEthAddress", S, 9, "/GigE/Ethernet"},
    {"HostEthAddress", S, 9, "/GigE/Ethernet"},
    {"DeviceIPAddress", S, 1, "/GigE/IP"},
    {"HostIPAddress", S, 9, "/GigE/IP"},
    {"GvcpRetries", U, 3, "/GigE", "/GigE"},
    {"MulticastEnable", E, 3, "/GigE/Multicast"},
    {"MulticastIPAddress", S, 3, "/GigE/Multicast"},
};

// The stream settings a profile may offer besides the bandwidth limit.
const tSet kStreamSettings = {
    {"StreamFormat", E, 3, "/GigE"},
    {"StreamHoldEnable", E, 3, "/GigE/StreamHold"},
    {"BandwidthCtrlMode", E, 3, "/GigE"},
    {"StreamHoldCapacity", U, 1, "/GigE/StreamHold"},
};

// Cameras whose feature inquiry offers the message channel.
const tSet kEvents = {
    {"EventsInquiry", U, 1, "/GigE/MessageChannel"},
    {"EventsEnable", U, 3, "/GigE/MessageChannel"},
};

// The statistics feature, alike for every camera.
const tSet kStats = {
    {"StatPacketsReceived", U, 5, "/Stats"},    {"StatPacketsMissed", U, 5, "/Stats"},
    {"StatPacketsErroneous", U, 5, "/Stats"},   {"StatFramesDropped", U, 5, "/Stats"},
    {"StatFramesCompleted", U, 5, "/Stats"},    {"StatFrameRate", F, 5, "/Stats"},
    {"StatPacketsRequested", U, 5, "/Stats"},   {"StatPacketsResent", U, 5, "/Stats"},
    {"StatPacketsHostDropped", U, 5, "/Stats"}, {"StatPacketsRecovered", U, 5, "/Stats"},
    {"StatPacketsGivenUp", U, 5, "/Stats"},     {"StatPacketsLate", U, 5, "/Stats"},
    {"StatPacketsDuplicate", U, 5, "/Stats"},   {"StatPacketsReordered", U, 5, "/Stats"},
    {"StatPacketsWrongSender", U, 5, "/Stats"}, {"StatDriverType", E, 5, "/Stats"},
    {"StatFilterVersion", S, 9, "/Stats"},
};

// Plain concatenation, without sorting or removing repeats: an attribute present in two parts
// would be expected twice and fail against a list that names it once.
tSet Join(std::initializer_list<tSet> parts)
{
    tSet all;
    for (const tSet& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

struct Profile {
    const char* name;
    tSet expected;
};

std::vector<Profile> Profiles()
{
    const tSet frameStart = Trigger("FrameStart", "/Acquisition/Trigger/FrameStart", true);
    const tSet io = Io(2, 1);
    // What a monochrome camera offers besides its I/O and triggers.
    const tSet controls =
        Join({kExposureControls, kExposureAutomatic, kGainControls, kGainAutomatic, kOffsetControls,
              kDspSubregion, kConfigFiles, kEngineering});
    // The order of the parts is free, since names are sorted before comparison and details are
    // looked up by name.
    return {
        {"mono", Join({kInformation, ImageFormat(U), kAcquisition, kFrameCount, controls, io,
                       frameStart, kGigE, kEvents, kStats})},
        {"bayer",
         Join({kInformation, ImageFormat(E), kAcquisition, kFrameCount, controls, kWhiteBalance,
               kIris, kDspContinuous, kDefectMasks, Io(4, 4), frameStart, kGigE, kEvents, kStats})},
        {"events", Join({kInformation, ImageFormat(U), kAcquisition, kFrameCount, controls, io,
                         frameStart, kGigE, kEvents, kStats})},
        {"single-trigger", Join({kInformation, ImageFormat(U), kAcquisition, controls, io,
                                 kSingleTrigger, kGigE, kEvents, kStats})},
        {"trigger-features",
         Join({kInformation, ImageFormat(U), kAcquisition, kFrameCount, controls, io, frameStart,
               Trigger("AcqStart", "/Acquisition/Trigger/AcqStart", false),
               Trigger("AcqEnd", "/Acquisition/Trigger/AcqEnd", false),
               Trigger("AcqRec", "/Acquisition/Trigger/AcqRec", false), kGigE, kStreamSettings,
               kEvents, kStats})},
        // Manual exposure only, and a one-shot gain without settings of its own.
        {"legacy", Join({kInformation, ImageFormat(U), kAcquisitionWithoutCommandRegister,
                         kFrameCount, kExposureControls, kGainControls, kWhiteBalance,
                         kOffsetControls, io, kGigE, kStats})},
    };
}

// A std::string must not be built from a null pointer, so null becomes a word that can be compared
// and printed.
std::string Text(const char* text)
{
    return text ? text : "(none)";
}

class CatalogueLab : public ::testing::Test {
protected:
    void TearDown() override
    {
        // gtest calls this after a failed ASSERT as well. Only handles whose open succeeded are in
        // the list, and they are closed before the library is shut down.
        for (hTcCamera camera : opened)
            TcCameraClose(camera);
        TcUnInitialize();
    }

    // Adds cameras of these profiles and opens each with the access given.
    void Start(const std::vector<std::string>& profiles, eTcAccess access = TcAccessMaster)
    {
        // Numbering from 1 gives cam1, cam2 and so on, the names that lab.control takes later.
        for (size_t i = 0; i < profiles.size(); ++i)
            cameras.push_back(lab.addCamera("cam" + std::to_string(i + 1), profiles[i]));
        ASSERT_EQ(TcInitialize(), TcErrNone);
        // The cameras have to be discovered before they can be opened; the count covers all those
        // added above.
        ASSERT_TRUE(WaitForCount(static_cast<uint32_t>(profiles.size()), 10s));
        for (const SimCamera& camera : cameras) {
            hTcCamera handle = nullptr;
            ASSERT_EQ(TcCameraOpen(IdOf(camera), access, &handle), TcErrNone) << camera.name;
            // Same order as cameras, so index 0 is cam1 in both vectors.
            opened.push_back(handle);
        }
    }

    // Closes the first camera and opens it again with other access.
    void Reopen(eTcAccess access)
    {
        ASSERT_EQ(TcCameraClose(opened[0]), TcErrNone);
        // Removed before the next open, so that TearDown does not close the old handle a second
        // time if that open fails.
        opened.erase(opened.begin());
        hTcCamera handle = nullptr;
        ASSERT_EQ(TcCameraOpen(IdOf(cameras[0]), access, &handle), TcErrNone);
        opened.insert(opened.begin(), handle);
    }

    // With a status pointer the caller judges the result, so an expected error does not fail the
    // test; without one anything but TcErrNone does. The value stays 0 if the call writes none.
    uint32_t Uint(const char* name, eTcError* status = nullptr, size_t which = 0)
    {
        uint32_t value = 0;
        eTcError result = TcAttrUint32Get(opened[which], name, &value);
        if (status)
            *status = result;
        else
            EXPECT_EQ(result, TcErrNone) << name;
        return value;
    }

    std::string Enum(const char* name, size_t which = 0)
    {
        char text[128] = {};
        EXPECT_EQ(TcAttrEnumGet(opened[which], name, text, sizeof text, nullptr), TcErrNone)
            << name;
        return text;
    }

    // Reads one register of the first camera without going through an attribute, so a test can
    // compare what the camera holds with what the attribute says.
    uint32_t RawRegister(uint32_t address)
    {
        uint32_t value = 0;
        uint32_t done = 0;
        EXPECT_EQ(_Tc_Factory_Test_10(opened[0], 1, &address, &value, &done), TcErrNone);
        return value;
    }

    // Declared first and so destroyed last; TearDown has closed the handles by then.
    NetLab lab;
    std::vector<SimCamera> cameras;
    std::vector<hTcCamera> opened;
};

// Adds the profile as parameter, so the TEST_P cases run once per profile while the TEST_F ones
// stay single.
class CatalogueProfileLab : public CatalogueLab, public ::testing::WithParamInterface<Profile> {};

} // namespace

// The set is pinned from the camera's registers as each profile offers
// them, not from what the library happens to build.
TEST_P(CatalogueProfileLab, BuildsExactlyTheAttributesItsRegistersOffer)
{
    const Profile& profile = GetParam();
    Start({profile.name});
    const char* const* names = nullptr;
    uint32_t count = 0;
    ASSERT_EQ(TcAttrList(opened[0], &names, &count), TcErrNone);
    std::vector<std::string> listed(names, names + count);
    // std::string compares bytes as unsigned, the same order the map lists in.
    EXPECT_TRUE(std::is_sorted(listed.begin(), listed.end()));

    std::vector<std::string> expectedNames;
    for (const Expected& e : profile.expected)
        expectedNames.push_back(e.name);
    // Once both lists are sorted, a missing, an extra and a repeated name each make them differ.
    std::sort(expectedNames.begin(), expectedNames.end());
    EXPECT_EQ(listed, expectedNames);

    for (const Expected& e : profile.expected) {
        sTcAttrInfo info{};
        ASSERT_EQ(TcAttrInfo(opened[0], e.name, &info), TcErrNone) << e.name;
        EXPECT_EQ(info.type, e.type) << e.name;
        EXPECT_EQ(info.flags, e.flags) << e.name;
        EXPECT_STREQ(info.category, e.category) << e.name;
        // Impact may be null, which Text turns into a word; category is compared directly, as
        // every row has one.
        EXPECT_EQ(Text(info.impact), Text(e.impact)) << e.name;
    }
}

// Every readable attribute reads; every writable value takes back what it
// read and reads it again; every command runs (a configuration slot is
// selected first: the factory one cannot be saved).
TEST_P(CatalogueProfileLab, EveryAttributeRoundTripsThroughTheExports)
{
    Start({GetParam().name});
    hTcCamera camera = opened[0];
    // legacy has no configuration files, so the slot is chosen only where the attribute exists.
    if (TcAttrIsAvailable(camera, "ConfigFileIndex") == TcErrNone) {
        ASSERT_EQ(TcAttrEnumSet(camera, "ConfigFileIndex", "1"), TcErrNone);
    }
    const char* const* names = nullptr;
    uint32_t count = 0;
    ASSERT_EQ(TcAttrList(camera, &names, &count), TcErrNone);
    // The walk goes in name order. AcquisitionStop follows directly after AcquisitionStart, so no
    // setter runs between the two; ConfigFileLoad comes before ConfigFileSave.
    for (uint32_t i = 0; i < count; ++i) {
        const char* name = names[i];
        sTcAttrInfo info{};
        ASSERT_EQ(TcAttrInfo(camera, name, &info), TcErrNone);
        bool writes = (info.flags & TcFlagWrite) != 0;
        switch (info.type) {
        case TcAttrTypeCommand:
            EXPECT_EQ(TcCommandRun(camera, name), TcErrNone) << name;
            break;
        case TcAttrTypeUint32: {
            uint32_t value = 0;
            // Differs from value's 0, so two reads that write nothing would not compare equal.
            uint32_t again = 1;
            ASSERT_EQ(TcAttrUint32Get(camera, name, &value), TcErrNone) << name;
            if (!writes)
                break;
            EXPECT_EQ(TcAttrUint32Set(camera, name, value), TcErrNone) << name;
            EXPECT_EQ(TcAttrUint32Get(camera, name, &again), TcErrNone) << name;
            EXPECT_EQ(again, value) << name;
            break;
        }
        case TcAttrTypeFloat32: {
            float value = 0;
            float again = 1;
            ASSERT_EQ(TcAttrFloat32Get(camera, name, &value), TcErrNone) << name;
            if (!writes)
                break;
            EXPECT_EQ(TcAttrFloat32Set(camera, name, value), TcErrNone) << name;
            EXPECT_EQ(TcAttrFloat32Get(camera, name, &again), TcErrNone) << name;
            // The tolerance is relative, one thousandth of the value: 0.03 at 30. A value of 0
            // would have to come back exactly.
            EXPECT_NEAR(again, value, value * 1e-3) << name;
            break;
        }
        case TcAttrTypeEnum:
        case TcAttrTypeString: {
            auto get = info.type == TcAttrTypeEnum ? TcAttrEnumGet : TcAttrStringGet;
            auto set = info.type == TcAttrTypeEnum ? TcAttrEnumSet : TcAttrStringSet;
            char value[128] = {};
            char again[128] = {};
            ASSERT_EQ(get(camera, name, value, sizeof value, nullptr), TcErrNone) << name;
            if (!writes)
                break;
            EXPECT_EQ(set(camera, name, value), TcErrNone) << name;
            EXPECT_EQ(get(camera, name, again, sizeof again, nullptr), TcErrNone) << name;
            EXPECT_STREQ(again, value) << name;
            break;
        }
        // Any type outside the five, TcAttrTypeUnknown included, is a failure and not skipped.
        default:
            ADD_FAILURE() << name << " has type " << info.type;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Profiles, CatalogueProfileLab, ::testing::ValuesIn(Profiles()),
                         [](const ::testing::TestParamInfo<Profile>& param) {
                             // gtest accepts only letters, digits and underscores in these names,
                             // so single-trigger becomes singletrigger. Two profiles that differ
                             // only in hyphens would collide.
                             std::string name = param.param.name;
                             name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                             return name;
                         });

TEST_F(CatalogueLab, GeometryFollowsTheCameraAndAWidthAboveItsMaximumIsClamped)
{
    Start({"mono"});
    EXPECT_EQ(TcAttrUint32Set(opened[0], "Width", 640), TcErrNone);
    EXPECT_EQ(RawRegister(0x12124), 640u);
    uint32_t min = 0;
    uint32_t max = 0;
    ASSERT_EQ(TcAttrRangeUint32(opened[0], "Width", &min, &max), TcErrNone);
    // A caller's value above the maximum is refused, while an excess found in the camera is
    // clamped below.
    EXPECT_EQ(TcAttrUint32Set(opened[0], "Width", max + 1), TcErrOutOfRange);

    ASSERT_EQ(lab.control("cam1", "reg 0x12124 " + std::to_string(max + 500)), "ok");
    // This read finds max plus 500, answers max and writes it back, which the next check relies
    // on.
    EXPECT_EQ(Uint("Width"), max);
    EXPECT_EQ(RawRegister(0x12124), max); // the camera holds the clamp
}

TEST_F(CatalogueLab, TriggerSourcesAndTheSoftwareTriggerFollowTheRegisters)
{
    Start({"trigger-features"});
    EXPECT_EQ(Enum("AcqStartTriggerMode"), "Disabled");
    ASSERT_EQ(lab.control("cam1", "reg 0x13410 3"), "ok"); // enable bit clear
    EXPECT_EQ(Enum("FrameStartTriggerMode"), "FixedRate");

    // Not acquiring, the camera does not take the trigger: the request stays.
    EXPECT_EQ(TcCommandRun(opened[0], "FrameStartTriggerSoftware"), TcErrNone);
    // The first request is still pending, so a second one is out of sequence.
    EXPECT_EQ(TcCommandRun(opened[0], "FrameStartTriggerSoftware"), TcErrBadSequence);
}

// The input levels are read each time; a strobe's settings land in its own
// block, its mode and controlled duration sharing one register.
TEST_F(CatalogueLab, InputLevelsFollowTheCameraAndStrobeSettingsReachIt)
{
    Start({"bayer"});
    EXPECT_EQ(Uint("SyncInLevels"), 0x5u);
    ASSERT_EQ(lab.control("cam1", "reg 0x15110 0xA"), "ok");
    EXPECT_EQ(Uint("SyncInLevels"), 0xAu);

    hTcCamera camera = opened[0];
    // The mode is written next, to the same register. Had it replaced the whole word, On would be
    // lost; the value 0x80000005 checked below holds both.
    ASSERT_EQ(TcAttrEnumSet(camera, "Strobe2ControlledDuration", "On"), TcErrNone);
    ASSERT_EQ(TcAttrEnumSet(camera, "Strobe2Mode", "FrameReadout"), TcErrNone);
    ASSERT_EQ(TcAttrUint32Set(camera, "Strobe2Delay", 250), TcErrNone);
    ASSERT_EQ(TcAttrUint32Set(camera, "Strobe2Duration", 1'000'000), TcErrNone);
    // One above the limit; the register check below shows that the refused value left 1,000,000 in
    // place.
    EXPECT_EQ(TcAttrUint32Set(camera, "Strobe2Duration", 1'000'001), TcErrOutOfRange);
    EXPECT_EQ(RawRegister(0x15184), 0x80000005u);
    EXPECT_EQ(RawRegister(0x15188), 250u);
    EXPECT_EQ(RawRegister(0x1518C), 1'000'000u);
    EXPECT_EQ(Enum("Strobe2Mode"), "FrameReadout");
    EXPECT_EQ(Enum("Strobe2ControlledDuration"), "On");
    EXPECT_EQ(Uint("Strobe2Delay"), 250u);
    // The blocks lie 0x10 apart: the mode register is 0x15174 for strobe 1 and 0x15184 for strobe
    // 2.
    EXPECT_EQ(RawRegister(0x15174), 4u); // strobe 1 untouched
}

TEST_F(CatalogueLab, AnOlderCameraIsReadThroughItsOlderRegisters)
{
    Start({"legacy"});
    EXPECT_EQ(Uint("PartNumber"), 1200u); // the older layout's register
    char formats[256] = {};
    ASSERT_EQ(TcAttrRangeEnum(opened[0], "PixelFormat", formats, sizeof formats, nullptr),
              TcErrNone);
    // Bayer8 is listed twice because two pixel formats share the name.
    EXPECT_STREQ(formats, "Mono8,Mono16,Bayer8,Bayer8,Bayer16");
    ASSERT_EQ(TcAttrEnumSet(opened[0], "PixelFormat", "Mono16"), TcErrNone);
    EXPECT_EQ(Uint("PixelFormat"), 0x01100003u); // 10 bits deep
    // Set by number, since the two Bayer8 entries cannot be told apart by name; reading it back
    // gives the shared name.
    ASSERT_EQ(TcAttrUint32Set(opened[0], "PixelFormat", 0x01080009), TcErrNone);
    EXPECT_EQ(Enum("PixelFormat"), "Bayer8"); // the second order

    // The mode register starts and stops.
    ASSERT_EQ(TcCommandRun(opened[0], "AcquisitionStart"), TcErrNone);
    // One register serves both commands: 1 after the start, 0 after the stop.
    EXPECT_EQ(RawRegister(0x13104), 1u);
    ASSERT_EQ(TcCommandRun(opened[0], "AcquisitionStop"), TcErrNone);
    EXPECT_EQ(RawRegister(0x13104), 0u);
}

// A master serves settings from its cache; a monitor, which shares the
// camera with a master elsewhere, asks the camera every time.
TEST_F(CatalogueLab, OnlyAMasterServesCachedValues)
{
    Start({"mono"});
    // This first read fills the cache; the change below is made in the camera without the library
    // knowing.
    EXPECT_EQ(Uint("AcquisitionFrameCount"), 1u);
    ASSERT_EQ(lab.control("cam1", "reg 0x13108 7"), "ok");
    EXPECT_EQ(Uint("AcquisitionFrameCount"), 1u);

    Reopen(TcAccessMonitor);
    EXPECT_EQ(Uint("AcquisitionFrameCount"), 7u);
    // A first read after an open would give 7 even with a cache. Only a second change, seen at
    // once, proves that the next read goes to the camera too.
    ASSERT_EQ(lab.control("cam1", "reg 0x13108 9"), "ok");
    EXPECT_EQ(Uint("AcquisitionFrameCount"), 9u);
}

TEST_F(CatalogueLab, AnUnpluggedCameraRefusesSettersAndStillAnswersFromItsCache)
{
    Start({"mono"});
    // Read while the camera is still there, to have a cached value to answer from later.
    EXPECT_EQ(Uint("AcquisitionFrameCount"), 1u);
    ASSERT_EQ(lab.control("cam1", "unplug"), "ok");
    eTcError set = TcErrNone;
    // The loss may be noticed only after a while, so the set is repeated every 200 ms until it
    // answers TcErrUnplugged or 20 seconds have passed. The assignment inside the condition keeps
    // the last answer for the check after the loop.
    for (auto until = labsupport::Clock::now() + 20s;
         (set = TcAttrUint32Set(opened[0], "AcquisitionFrameCount", 2)) != TcErrUnplugged &&
         labsupport::Clock::now() < until;)
        std::this_thread::sleep_for(200ms);
    EXPECT_EQ(set, TcErrUnplugged);
    // Still 1: the refused sets of 2 have not reached the cache.
    EXPECT_EQ(Uint("AcquisitionFrameCount"), 1u);
    eTcError uncached = TcErrNone;
    // Width is read from the camera each time, so it cannot be answered now. Passing a status
    // keeps Uint from failing the test.
    Uint("Width", &uncached);
    EXPECT_EQ(uncached, TcErrUnplugged);
}

// Many callers on two cameras at once: every answer is one the attribute
// may give, and the sanitizers see no race.
TEST_F(CatalogueLab, TenThreadsReadAndWriteTwoCamerasForTwentySeconds)
{
    Start({"mono", "bayer"});
    std::atomic<bool> stop{false};
    std::atomic<int> unexpected{0};
    std::atomic<long> calls{0};
    auto work = [&](unsigned seed) {
        // One generator per thread, since sharing one would itself be a data race.
        std::minstd_rand random(seed);
        // All five exist on both profiles, so a missing name is not among the possible answers.
        const char* uints[] = {"Width", "Height", "RegionX", "AcquisitionFrameCount",
                               "FrameStartTriggerDelay"};
        while (!stop) {
            hTcCamera camera = opened[random() % opened.size()];
            const char* name = uints[random() % std::size(uints)];
            uint32_t value = 0;
            // About half the calls set a value from 0 to 1999. Some may lie outside an attribute's
            // range, which is why TcErrOutOfRange counts as expected.
            eTcError status =
                random() % 2
                    ? TcAttrUint32Get(camera, name, &value)
                    : TcAttrUint32Set(camera, name, static_cast<uint32_t>(random() % 2000));
            char text[64];
            // No thread writes PixelFormat, so this read has to succeed each time.
            eTcError enumStatus = TcAttrEnumGet(camera, "PixelFormat", text, sizeof text, nullptr);
            if ((status != TcErrNone && status != TcErrOutOfRange) || enumStatus != TcErrNone)
                ++unexpected;
            calls += 2;
        }
    };
    std::vector<std::thread> threads;
    // Seeds run from 1 to 10. With this generator seed 0 gives the same sequence as seed 1, so
    // starting at 0 would make two threads draw the same numbers.
    for (unsigned i = 0; i < 10; ++i)
        threads.emplace_back(work, i + 1);
    std::this_thread::sleep_for(20s);
    // Threads finish their current pass and are joined before the locals they hold by reference go
    // away and TearDown closes the cameras.
    stop = true;
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(unexpected, 0);
    // Each pass adds 2, so this asks for at least 51 passes over all threads and rules out a run
    // in which nearly nothing happened.
    EXPECT_GT(calls, 100);
}
