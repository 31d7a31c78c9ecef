// The image-control, configuration-file and engineering features against a
// register space in memory: what each inquiry brings, what fails the
// build, and how the features react when their mode changes.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "CatalogueTesting.h"
#include "StatusTesting.h"
#include "attributes/catalogue/ControlFeatures.h"
#include "attributes/catalogue/DeviceFeatures.h"

using namespace tctest;

namespace {

// Matches tGroupFrom so that BuiltGroup can call it; the session facts go unused. Both builders
// fill the same target, and the device features are built only once the control features
// succeeded, so the first failure is the status a test sees.
tTcStatus BuildFeatures(const sTcCatalogueTarget& target, const sTcSessionFacts&)
{
    tTcStatus built = TcBuildControlFeatures(target);
    return built.Ok() ? TcBuildDeviceFeatures(target) : built;
}

// The low bits of this register switch the features on. The cases below use 0x1 for exposure, 0x2
// for gain, 0x4 for white balance, 0x8 for the offset, 0x10 for the iris and 0x40 for the defect
// masks.
constexpr uint32_t kControls = 0x14000;
constexpr uint32_t kExposureModes = 0x14100;
constexpr uint32_t kGainModes = 0x14140;
constexpr uint32_t kWhiteBalanceModes = 0x14180;
// Configuration attributes appear when this register has bit 6 set and 0x17000 is nonzero;
// clearing either one removes all four of them.
constexpr uint32_t kFeatures = 0x10000;
constexpr uint32_t kConfigCount = 0x17100;
constexpr uint32_t kConfigIndex = 0x17104;

// A camera whose inquiries offer every mode, limit and configuration; the
// DSP subregion is absent until its register is defined.
void Fill(FakeRegisters& regs, uint32_t controls)
{
    // Assigning replaces the whole register space, so anything a test changes must be set after
    // Fill and before BuiltGroup, whose constructor runs the build.
    regs.regs = {
        {kControls, controls},
        {kExposureModes, 0x1E},
        {0x14104, 1},
        {0x14108, 10},
        {0x1410C, 100000},
        {0x14110, 500},
        {0x14114, 0x3},
        {kGainModes, 0xE},
        {0x14144, 1},
        {0x14148, 0},
        {0x1414C, 24},
        {0x14150, 4},
        {kWhiteBalanceModes, 0xF},
        {0x14184, 1},
        {0x14188, 80},
        {0x1418C, 300},
        {0x14190, 100},
        {0x14194, 120},
        {0x14198, 0x1},
        {0x141C0, 0x3},
        {0x141C4, 0},
        {0x141C8, 0},
        {0x141CC, 255},
        {0x141D0, 8},
        {0x14200, 0x3},
        {0x14240, 0x3},
        {kFeatures, 1u << 6},
        {0x17000, 1},
        {kConfigCount, 3},
        {kConfigIndex, 1},
    };
    // A failing access here merely leaves the DSP subregion out, whereas a failing controls
    // inquiry ends the build. A test that wants the subregion has to take the address out of this
    // set.
    regs.failing = {0x140F0};
}

// Collects names alone, without order, types or flags. The walk ends at the first status that is
// not Ok, so an error in the middle would show up as missing names.
std::set<std::string> Names(const cTcAttributeMap& map)
{
    std::set<std::string> names;
    sTcAttributeCursor cursor;
    for (tTcStatus more = map.First(cursor); more.Ok(); more = map.Next(cursor))
        names.insert(cursor.name);
    return names;
}

// The names are split into basic and automatic sets because the controls bit brings the basic
// ones, while the automatic ones also depend on which modes the feature's own mode inquiry offers.
const std::set<std::string> kExposureBasic = {"ExposureValue", "ExposureMode"};
const std::set<std::string> kExposureAuto = {
    "ExposureAutoMin",  "ExposureAutoMax",      "ExposureAutoAlg",       "ExposureAutoTarget",
    "ExposureAutoRate", "ExposureAutoOutliers", "ExposureAutoAdjustTol", "ExposureAutoAdjustDelay"};
const std::set<std::string> kGainBasic = {"GainValue", "GainMode"};
const std::set<std::string> kGainAuto = {
    "GainAutoMin",      "GainAutoMax",       "GainAutoTarget",     "GainAutoRate",
    "GainAutoOutliers", "GainAutoAdjustTol", "GainAutoAdjustDelay"};
const std::set<std::string> kWhiteBalanceBasic = {"WhitebalValueRed", "WhitebalValueBlue",
                                                  "WhitebalMode"};
const std::set<std::string> kWhiteBalanceAuto = {
    "WhitebalAutoAlg", "WhitebalAutoRate", "WhitebalAutoAdjustTol", "WhitebalAutoAdjustDelay"};
const std::set<std::string> kOffset = {"OffsetValue", "OffsetMode"};
const std::set<std::string> kConfigFile = {"ConfigFilePowerUp", "ConfigFileIndex", "ConfigFileSave",
                                           "ConfigFileLoad"};
const std::set<std::string> kDspSubregion = {"DSPSubregionLeft", "DSPSubregionTop",
                                             "DSPSubregionRight", "DSPSubregionBottom"};
const std::set<std::string> kDspContinuous = {"DSPContinuousMode", "DSPContinuousLatency"};
const std::set<std::string> kIris = {"IrisMode", "IrisAutoTarget", "IrisVideoLevelMin",
                                     "IrisVideoLevelMax", "IrisVideoLevel"};
const std::set<std::string> kDefectMasks = {"DefectMaskColumnEnable", "DefectMaskPixelEnable"};
const std::set<std::string> kEngineering = {
    "EngineeringTest1", "EngineeringTest2", "EngineeringTest3", "EngineeringTest4", "SHP", "SHD",
    "DOUTPHASEP"};

// Unites the sets by value, and a name given twice counts once. A braced name such as
// {"DefectMaskPixelEnable"} becomes a set of its own, so a case can add a single attribute.
std::set<std::string> Join(std::initializer_list<std::set<std::string>> parts)
{
    std::set<std::string> all;
    for (const auto& part : parts)
        all.insert(part.begin(), part.end());
    return all;
}

// A failed read comes back as "status" and its code instead of failing the test, so a comparison
// prints the code and a caller can look for the prefix.
std::string Text(pTcAttribute& attribute)
{
    const char* text = nullptr;
    tTcStatus got = attribute.GetString(text);
    return got.Ok() ? std::string(text) : "status " + std::to_string(got.Code());
}

// Uses EXPECT because the ASSERT macros need a function returning void. After a failed read the
// test therefore goes on with whatever value holds, which starts at 0.
uint32_t Number(pTcAttribute& attribute)
{
    uint32_t value = 0;
    EXPECT_EQ(attribute.GetUint(value), 0u) << attribute.Name();
    return value;
}

// Looks at the flags as they are now; they change with the mode, so the answer must be asked for
// again after each switch.
bool IsVolatile(pTcAttribute& attribute)
{
    return (attribute.Flags() & TcFlagVolatile) != 0;
}

} // namespace

TEST(ControlFeatures, PublishWhatTheInquiriesOffer)
{
    // In the mode masks bit 3 is the one-shot mode. Exposure 0xA (bits 1 and 3) brings the
    // automatic settings and 0x12 (bits 1 and 4) does not. Gain with the same 0xA gets none, as it
    // needs bit 2, which 0xE has. White balance 0x9 (bits 0 and 3) gets them. In the defect mask
    // inquiry, 0x2 leaves just the pixel mask.
    struct Case {
        const char* setUp;
        uint32_t controls;
        std::vector<std::pair<uint32_t, uint32_t>> registers; // changed from Fill
        std::set<std::string> names;
    } cases[] = {
        {"nothing offered, no configurations", 0, {{kFeatures, 0}}, {}},
        {"configurations need both inquiries", 0, {{0x17000, 0}}, {}},
        {"configurations only", 0, {}, kConfigFile},
        {"exposure with every mode", 0x1, {}, Join({kExposureBasic, kExposureAuto, kConfigFile})},
        {"exposure without automatic modes",
         0x1,
         {{kExposureModes, 0x12}},
         Join({kExposureBasic, kConfigFile})},
        {"exposure with the one-shot mode only",
         0x1,
         {{kExposureModes, 0xA}},
         Join({kExposureBasic, kExposureAuto, kConfigFile})},
        {"gain with the one-shot mode only has no automatic settings",
         0x2,
         {{kGainModes, 0xA}},
         Join({kGainBasic, kConfigFile})},
        {"gain with every mode", 0x2, {}, Join({kGainBasic, kGainAuto, kConfigFile})},
        {"white balance, calibrated and manual",
         0x4,
         {{kWhiteBalanceModes, 0x3}},
         Join({kWhiteBalanceBasic, kConfigFile})},
        {"white balance with the one-shot mode",
         0x4,
         {{kWhiteBalanceModes, 0x9}},
         Join({kWhiteBalanceBasic, kWhiteBalanceAuto, kConfigFile})},
        {"offset, iris, DSP continuous, one defect mask, engineering",
         0xF8,
         {{0x14240, 0x2}},
         Join({kOffset,
               kIris,
               kDspContinuous,
               {"DefectMaskPixelEnable"},
               kEngineering,
               kConfigFile})},
        {"defect masks the mask inquiry does not offer", 0x40, {{0x14240, 0}}, kConfigFile},
        {"everything, with the DSP subregion",
         0xFF,
         {{0x140F0, 0}},
         Join({kExposureBasic, kExposureAuto, kGainBasic, kGainAuto, kWhiteBalanceBasic,
               kWhiteBalanceAuto, kOffset, kIris, kDspContinuous, kDspSubregion, kDefectMasks,
               kEngineering, kConfigFile})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setUp);
        FakeRegisters regs;
        Fill(regs, c.controls);
        for (const auto& [address, value] : c.registers) {
            regs.regs[address] = value;
            // Defining a value is not enough for an address Fill marked as failing. For 0x140F0
            // the mark has to go as well, or the subregion would stay absent; for other addresses
            // the erase does nothing.
            regs.failing.erase(address);
        }
        BuiltGroup group(regs, BuildFeatures);
        // A failed build ends the whole test here, since the names of a partly built group would
        // say nothing useful.
        ASSERT_EQ(group.result, 0u);
        EXPECT_EQ(Names(group.attributes), c.names);
    }
}

TEST(ControlFeatures, WhatFailsTheBuild)
{
    // Exposure mode 0x1 is refused because bit 0 is no exposure mode, although white balance does
    // use its bit 0. Iris 0x30 has bits set, but none that name an iris mode. A count of ten is no
    // error: the build bounds it and succeeds.
    struct Case {
        const char* setUp;
        uint32_t controls;
        uint32_t address; // changed from Fill
        uint32_t value;
        bool fails; // its access fails instead
        uint32_t status;
    } cases[] = {
        {"controls inquiry unreadable", 0x1, kControls, 0, true, TcErrUnplugged},
        {"exposure mode offers nothing", 0x1, kExposureModes, 0x1, false, TcErrNotFound},
        {"gain limit unreadable", 0x2, 0x1414C, 0, true, TcErrUnplugged},
        {"iris offers no mode", 0x10, 0x14200, 0x30, false, TcErrNotFound},
        {"ten configurations (bounded to nine)", 0, kConfigCount, 10, false, 0},
        {"configuration count unreadable", 0, kConfigCount, 0, true, TcErrUnplugged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setUp);
        FakeRegisters regs;
        Fill(regs, c.controls);
        // When the access fails, the row's value is ignored and the register keeps what Fill gave
        // it.
        if (c.fails)
            regs.failing.insert(c.address);
        else
            regs.regs[c.address] = c.value;
        BuiltGroup group(regs, BuildFeatures);
        // EXPECT lets the remaining rows run after a mismatch. Only the status is compared, not
        // what the maps hold after a failure.
        EXPECT_EQ(group.result, c.status);
    }
}

// A count of N includes the factory entry at index 0, so 9 gives the indices 0 to 8, named
// "Factory" and then "1" to "8".
TEST(ControlFeatures, NineConfigurationsAreTheFactoryOneAndEightSlots)
{
    FakeRegisters regs;
    Fill(regs, 0);
    regs.regs[kConfigCount] = 9;
    BuiltGroup group(regs, BuildFeatures);
    ASSERT_EQ(group.result, 0u);
    const char* names = nullptr;
    uint32_t length = 0;
    ASSERT_EQ(group["ConfigFileIndex"].RangeEnum(names, length), 0u);
    EXPECT_STREQ(names, "Factory,1,2,3,4,5,6,7,8");
}

// Automatic modes make the values they drive volatile; leaving them makes
// the value stale, except for the gain, whose cache stays valid.
TEST(ControlFeatures, ModesSwitchTheVolatilityOfTheValuesTheyDrive)
{
    FakeRegisters regs;
    Fill(regs, 0xF);
    BuiltGroup group(regs, BuildFeatures);
    ASSERT_EQ(group.result, 0u);
    pTcAttribute& exposure = group["ExposureValue"];
    pTcAttribute& exposureMode = group["ExposureMode"];

    // The order matters, as each step starts from the state the one before it left. AutoOnce makes
    // the mode itself volatile too, External must clear that again while keeping the value
    // volatile, and Manual is reached both from Auto and from External.
    struct Step {
        const char* mode;
        bool valueVolatile;
        bool modeVolatile;
    } steps[] = {
        {"Auto", true, false},     {"Manual", false, false}, {"AutoOnce", true, true},
        {"External", true, false}, {"Manual", false, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.mode);
        ASSERT_EQ(exposureMode.SetString(step.mode), 0u);
        EXPECT_EQ(IsVolatile(exposure), step.valueVolatile);
        EXPECT_EQ(IsVolatile(exposureMode), step.modeVolatile);
    }

    // White balance: both values follow the mode.
    ASSERT_EQ(group["WhitebalMode"].SetString("Auto"), 0u);
    EXPECT_TRUE(IsVolatile(group["WhitebalValueRed"]));
    EXPECT_TRUE(IsVolatile(group["WhitebalValueBlue"]));
    ASSERT_EQ(group["WhitebalMode"].SetString("Calibrated"), 0u);
    EXPECT_FALSE(IsVolatile(group["WhitebalValueRed"]));
    EXPECT_FALSE(IsVolatile(group["WhitebalValueBlue"]));

    // The offset is the camera's own outside its calibration.
    pTcAttribute& offset = group["OffsetValue"];
    // This read caches 8 before the register moves to 9. Without it, the later 9 could come from a
    // first read and would prove nothing about volatility.
    EXPECT_EQ(Number(offset), 8u);
    regs.regs[0x141D0] = 9;
    ASSERT_EQ(group["OffsetMode"].SetString("Manual"), 0u);
    EXPECT_TRUE(IsVolatile(offset));
    EXPECT_EQ(Number(offset), 9u);
    ASSERT_EQ(group["OffsetMode"].SetString("Calibrated"), 0u);
    EXPECT_FALSE(IsVolatile(offset));
}

// Volatile reads must not overwrite the cached gain: 4 is read first, the register then moves to 9
// and 11 under Auto, and Manual answers 4 again although the register still holds 11.
TEST(ControlFeatures, GainBackInManualAnswersWhatItCachedBeforeTheAutomaticMode)
{
    FakeRegisters regs;
    Fill(regs, 0x2);
    BuiltGroup group(regs, BuildFeatures);
    ASSERT_EQ(group.result, 0u);
    pTcAttribute& gain = group["GainValue"];
    EXPECT_EQ(Number(gain), 4u);

    ASSERT_EQ(group["GainMode"].SetString("Auto"), 0u);
    // Two different values show that the register is really read each time, and the counter shows
    // that one inquiry costs exactly one read.
    for (uint32_t driven : {9u, 11u}) {
        regs.regs[0x14150] = driven;
        int before = regs.reads;
        EXPECT_EQ(Number(gain), driven);
        EXPECT_EQ(regs.reads, before + 1);
    }

    ASSERT_EQ(group["GainMode"].SetString("Manual"), 0u);
    // Counted after the mode switch, so reads made by the switch itself do not disturb the check
    // that the gain answers without any.
    int before = regs.reads;
    EXPECT_EQ(Number(gain), 4u);
    EXPECT_EQ(regs.reads, before);
}

TEST(ControlFeatures, ExposureReadsItsLimitsAgainWhenTheFrameRateMovesThem)
{
    FakeRegisters regs;
    Fill(regs, 0x1);
    BuiltGroup group(regs, BuildFeatures);
    ASSERT_EQ(group.result, 0u);
    pTcAttribute& exposure = group["ExposureValue"];
    regs.regs[0x1410C] = 33000;
    // This group has no frame rate attribute, so the test calls the reaction directly and passes
    // the exposure itself as the attribute that changed.
    exposure.OnDependencyChanged(0, exposure);
    uint32_t min = 0;
    uint32_t max = 0;
    ASSERT_EQ(exposure.RangeUint(min, max), 0u);
    EXPECT_EQ(max, 33000u);
    // 33001 is one above the new maximum and was well within the old 100000, so the refusal proves
    // that writes use the limits read again.
    EXPECT_EQ(exposure.SetUint(33001), TcErrOutOfRange);
}

// A camera whose mode register changes on every read: reading the mode
// inside the reaction tells the feature again, which must not recurse.
TEST(ControlFeatures, AFlippingModeRegisterCannotRecurseTheReaction)
{
    // The base read comes first, so the caller gets the old value and the flip shows at the next
    // read: 1, 2, 1 and so on. Two reads in a row thus never agree, and a reaction that reads the
    // mode always finds a change.
    struct Flipping : FakeRegisters {
        tTcStatus ReadUint32(uint32_t address, uint32_t& value) override
        {
            tTcStatus read = FakeRegisters::ReadUint32(address, value);
            if (address == 0x14104)
                regs[address] = value == 1 ? 2 : 1;
            return read;
        }
    } regs;
    Fill(regs, 0x1);
    BuiltGroup group(regs, BuildFeatures);
    ASSERT_EQ(group.result, 0u);
    ASSERT_EQ(group["ExposureMode"].SetString("Auto"), 0u);
    // Searching from position 0 matches a prefix only, so npos means that the mode was read
    // without an error. The mode's name is not compared, because it depends on how many reads came
    // before. Endless recursion would already have crashed the call above.
    EXPECT_EQ(Text(group["ExposureMode"]).rfind("status", 0), std::string::npos);
}

TEST(ControlFeatures, TheFactoryConfigurationCannotBeSavedAndLoadingForgetsEveryCache)
{
    FakeRegisters regs;
    Fill(regs, 0);
    regs.regs[kConfigIndex] = 0;
    BuiltGroup group(regs, BuildFeatures);
    ASSERT_EQ(group.result, 0u);
    pTcAttribute& save = group["ConfigFileSave"];
    pTcAttribute& index = group["ConfigFileIndex"];
    EXPECT_TRUE(save.IsAvailable()); // before the index is known

    // Reading the index is what tells the save command that the factory entry is selected, so its
    // availability changes with this read and not with the build.
    EXPECT_EQ(Text(index), "Factory");
    EXPECT_FALSE(save.IsAvailable());
    ASSERT_EQ(index.SetString("2"), 0u);
    EXPECT_TRUE(save.IsAvailable());
    ASSERT_EQ(save.Run(), 0u);
    // The upper half carries the command and the lower half the index: saving slot 2 writes 2
    // above 2, and loading it further down writes 1 above 2.
    EXPECT_EQ(regs.regs[kConfigIndex], 0x00020002u); // the index kept under the command
    EXPECT_TRUE(regs.invalidations.empty());

    // Puts the plain index back, since the fake register still holds the save command in its upper
    // half.
    regs.regs[kConfigIndex] = 2;
    ASSERT_EQ(group["ConfigFileLoad"].Run(), 0u);
    EXPECT_EQ(regs.regs[kConfigIndex], 0x00010002u);
    EXPECT_EQ(regs.invalidations, std::vector<uint32_t>{255});

    regs.failing.insert(kConfigIndex);
    EXPECT_EQ(group["ConfigFileLoad"].Run(), TcErrUnplugged);
    // The size is still 1 from the successful load: a load whose access fails must not drop any
    // caches.
    EXPECT_EQ(regs.invalidations.size(), 1u);
    ASSERT_EQ(index.SetString("Factory"), TcErrUnplugged);
    regs.failing.erase(kConfigIndex);
    // The same write succeeds once the register answers again, and the save command follows it, so
    // the failed attempt has not left the index stuck.
    ASSERT_EQ(index.SetString("Factory"), 0u);
    EXPECT_FALSE(save.IsAvailable());
}

// The controls value 0xB0 offers the iris, DSP continuous and engineering features together.
// Read-only attributes answer TcErrForbidden, while a writable one given too large a value answers
// TcErrOutOfRange; SHP shows both sides of its limit with 63 and 64.
TEST(ControlFeatures, ReadOnlyLevelsRefuseWritesAndSmallRangesHold)
{
    FakeRegisters regs;
    Fill(regs, 0xB0);
    BuiltGroup group(regs, BuildFeatures);
    ASSERT_EQ(group.result, 0u);
    EXPECT_EQ(group["IrisVideoLevel"].SetUint(1), TcErrForbidden);
    EXPECT_EQ(group["DSPContinuousLatency"].SetUint(1), TcErrForbidden);
    EXPECT_EQ(group["SHP"].SetUint(63), 0u);
    EXPECT_EQ(group["SHP"].SetUint(64), TcErrOutOfRange);
    EXPECT_EQ(group["IrisVideoLevelMax"].SetUint(151), TcErrOutOfRange);
    // Engineering registers are read each time.
    regs.regs[0x14290] = 12;
    // SHP was just set to 63, so getting 12 shows that the value comes from the register and not
    // from the last write.
    EXPECT_EQ(Number(group["SHP"]), 12u);
}
