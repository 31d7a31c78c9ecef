// Which acquisition and trigger attributes a camera gets, with their type,
// flags, category and impact, and which trigger features hold them.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <vector>

#include "AcquisitionRig.h"
#include "StatusTesting.h"
#include "attributes/Feature.h"

using namespace tctest;

namespace {

// Bits of the acquisition inquiry at 0x13000. The frame start, acquisition start and acquisition
// end bits each bring their own trigger feature, while kSingleTrigger selects the plain set below
// and hides the others. kAcqEnd brings two features, AcqEnd and AcqRec.
constexpr uint32_t kSingleTrigger = 1u << 1;
constexpr uint32_t kFrameStart = 1u << 8;
constexpr uint32_t kAcqStart = 1u << 11;
constexpr uint32_t kAcqEnd = 1u << 12; // also the recorder trigger

// Short names for the type column, so that a table row reads on one line.
constexpr uint32_t kCommand = TcAttrTypeCommand;
constexpr uint32_t kEnum = TcAttrTypeEnum;
constexpr uint32_t kUint = TcAttrTypeUint32;
constexpr uint32_t kFloat = TcAttrTypeFloat32;

// Rows expected in every case. Abort depends on bit 2 of the command register: 0x7 and 0x4 give
// it, 0x3 and an unreadable register do not. Start and stop are expected even for 0x4, where their
// own bits are clear.
tAttributeSet Always(bool abort)
{
    // FrameRate is filed under the trigger category although it needs no trigger, and it is the
    // one row here with an impact.
    tAttributeSet set{
        {"AcquisitionMode", {kEnum, 3, "/Acquisition", ""}},
        {"AcquisitionStart", {kCommand, 2, "/Acquisition", ""}},
        {"AcquisitionStop", {kCommand, 2, "/Acquisition", ""}},
        {"FrameRate", {kFloat, 3, "/Acquisition/Trigger", "/Controls/Exposure"}},
    };
    if (abort)
        set["AcquisitionAbort"] = {kCommand, 2, "/Acquisition", ""};
    return set;
}

// The single-trigger rows sit directly in /Acquisition/Trigger, with no path of their own below
// it, so the case that uses them expects no feature.
const tAttributeSet kSingleTriggerSet{
    {"TriggerMode", {kEnum, 3, "/Acquisition/Trigger", ""}},
    {"SoftwareTrigger", {kCommand, 2, "/Acquisition/Trigger", ""}},
    {"ExternalTriggerEvent", {kEnum, 3, "/Acquisition/Trigger", ""}},
    {"ExternalTriggerDelay", {kUint, 3, "/Acquisition/Trigger", ""}},
};
// Expected for multi-frame (0x0E) and for recorder (0x10), but not beside the single trigger, even
// with modes at 0x1E.
const tAttributeSet kFrameCount{{"AcquisitionFrameCount", {kUint, 3, "/Acquisition", ""}}};
// Expected when the recorder mode is offered, so 0x10 and 0x1E bring it and 0x0E does not.
const tAttributeSet kPreEventCount{{"RecorderPreEventCount", {kUint, 3, "/Acquisition", ""}}};

// One trigger feature's attributes: its mode always, event and delay as its
// block offers them, the software trigger for frame start.
tAttributeSet Trigger(const std::string& prefix, uint32_t blockBits)
{
    // The prefix serves both as the last part of the category and as the start of the attribute
    // names: "AcqEnd" gives /Acquisition/Trigger/AcqEnd and AcqEndTriggerMode.
    std::string path = "/Acquisition/Trigger/" + prefix;
    tAttributeSet set{{prefix + "TriggerMode", {kEnum, 3, path, ""}}};
    // Bit 0 offers the event and bit 1 the delay, so blockBits 2 yields mode and delay, and 0
    // leaves the mode alone.
    if (blockBits & 1)
        set[prefix + "TriggerEvent"] = {kEnum, 3, path, ""};
    if (blockBits & 2)
        set[prefix + "TriggerDelay"] = {kUint, 3, path, ""};
    // This depends on the prefix and not on blockBits: frame start has its software trigger with
    // block bits 1 as well as 3.
    if (prefix == "FrameStart")
        set["FrameStartTriggerSoftware"] = {kCommand, 2, path, ""};
    return set;
}

// Merges the parts into one expected set. insert keeps the row already present when a name
// repeats, so an earlier part would win; the parts used here share no names.
tAttributeSet Join(std::initializer_list<tAttributeSet> parts)
{
    tAttributeSet all;
    for (const tAttributeSet& part : parts)
        all.insert(part.begin(), part.end());
    return all;
}

// One camera as register values, with the attributes and features the build must produce from
// them.
struct SetCase {
    const char* label;
    uint32_t acquisition;             // 0x13000
    uint32_t modes;                   // 0x13100
    uint32_t blockBits;               // every trigger block's base register
    std::optional<uint32_t> commands; // 0x130F0; none: unreadable
    tAttributeSet expected;
    std::set<std::string> features;
};

} // namespace

TEST(AcquisitionSet, BuildsTheAttributesOfTheCamerasTriggerModel)
{
    // The block bits go to all four trigger blocks, but a block counts only when its bit is set in
    // the acquisition value. The first case therefore expects no event or delay per trigger
    // despite blockBits 3.
    const SetCase cases[] = {
        {"single trigger; its bits hide any trigger feature bits",
         kSingleTrigger | kFrameStart | kAcqStart | kAcqEnd,
         0x1E,
         3,
         0x7,
         Join({Always(true), kSingleTriggerSet}),
         {}},
        {"frame start with event and delay; multi-frame",
         kFrameStart,
         0x0E,
         3,
         0x7,
         Join({Always(true), kFrameCount, Trigger("FrameStart", 3)}),
         {"/Acquisition/Trigger/FrameStart"}},
        {"acquisition start, mode only; no abort offered",
         kAcqStart,
         0x02,
         0,
         0x3,
         Join({Always(false), Trigger("AcqStart", 0)}),
         {"/Acquisition/Trigger/AcqStart"}},
        {"end and recorder from one bit, delay only; recorder; no command register",
         kAcqEnd,
         0x10,
         2,
         std::nullopt,
         Join({Always(false), kFrameCount, kPreEventCount, Trigger("AcqEnd", 2),
               Trigger("AcqRec", 2)}),
         {"/Acquisition/Trigger/AcqEnd", "/Acquisition/Trigger/AcqRec"}},
        {"every trigger, event only",
         kFrameStart | kAcqStart | kAcqEnd,
         0x1E,
         1,
         0x4,
         Join({Always(true), kFrameCount, kPreEventCount, Trigger("FrameStart", 1),
               Trigger("AcqStart", 1), Trigger("AcqEnd", 1), Trigger("AcqRec", 1)}),
         {"/Acquisition/Trigger/FrameStart", "/Acquisition/Trigger/AcqStart",
          "/Acquisition/Trigger/AcqEnd", "/Acquisition/Trigger/AcqRec"}},
        {"no trigger offered; continuous only", 0, 0x02, 3, 0x7, Always(true), {}},
    };
    for (const SetCase& c : cases) {
        SCOPED_TRACE(c.label);
        // A new rig for each case, so that no attribute or failing address carries over.
        AcquisitionRig rig;
        rig.regs.regs[0x13000] = c.acquisition;
        rig.regs.regs[0x13100] = c.modes;
        for (uint32_t block : AcquisitionRig::kBlocks)
            rig.regs.regs[block] = c.blockBits;
        // The rig has already stored 0x7 here, so leaving the register alone would offer abort;
        // the address has to be made to fail instead.
        if (c.commands)
            rig.regs.regs[0x130F0] = *c.commands;
        else
            rig.regs.failing.insert(0x130F0);
        // An unreadable command register must not fail the build, unlike the inquiries in the next
        // test.
        ASSERT_EQ(rig.Build(), 0u);
        // Compares whole maps, so a missing row, an extra row and a differing field all fail.
        EXPECT_EQ(rig.Built(), c.expected);

        // Each feature indexes exactly the attributes filed under its path
        // and hears their changes; the others belong to no feature.
        for (const std::string& path : c.features)
            EXPECT_TRUE(rig.features.Exists(path.c_str())) << path;
        rig.attributes.ForEach([&](pTcAttribute& attribute) {
            // Categories without a feature, such as /Acquisition, find null here, and the observer
            // must then be null too.
            pTcFeature* feature = rig.features.Find(attribute.Category());
            EXPECT_EQ(attribute.Observer(), feature) << attribute.Name();
            // Leaves the lambda for this attribute; the loop goes on with the next.
            if (!feature)
                return;
            pTcAttribute* indexed = nullptr;
            EXPECT_EQ(feature->FindAttribute(attribute.Name(), indexed), 0u);
            // Compares addresses: the feature must refer to the very object in the attribute map,
            // not to an equal one.
            EXPECT_EQ(indexed, &attribute);
        });
    }
}

// Each case sets the trigger bit whose branch reads the register at fault, and the build must hand
// back that error.
TEST(AcquisitionSet, FailingReadsAndEmptySetsFailTheBuild)
{
    struct Case {
        const char* label;
        uint32_t acquisition;
        uint32_t address; // made to fail, or 0
        std::vector<std::pair<uint32_t, uint32_t>> values;
        uint32_t expected;
    };
    // The last three cases read well but offer nothing usable. 0x13408 is the source register of
    // the first block (0x13400 + 0x08); 0x80 lies outside the rig's default 0x7F. 0x134D4 is
    // 0x134C0 + 0x14, which the rig otherwise fills with 0x1F.
    const Case cases[] = {
        {"acquisition inquiry unreadable", kFrameStart, 0x13000, {}, TcErrUnplugged},
        {"mode inquiry unreadable", kFrameStart, 0x13100, {}, TcErrUnplugged},
        {"shortest period unreadable", kFrameStart, 0x13130, {}, TcErrUnplugged},
        {"single-trigger delay maximum unreadable", kSingleTrigger, 0x13144, {}, TcErrUnplugged},
        {"single-trigger source inquiry unreadable", kSingleTrigger, 0x13120, {}, TcErrUnplugged},
        {"trigger block unreadable", kAcqStart, 0x134C0, {}, TcErrUnplugged},
        {"trigger delay maximum unreadable", kAcqEnd, 0x13164, {}, TcErrUnplugged},
        {"frame start offers no source", kFrameStart, 0, {{0x13408, 0}}, TcErrNotFound},
        {"frame start offers only sources the table lacks",
         kFrameStart,
         0,
         {{0x13408, 0x80}},
         TcErrNotFound},
        {"an event is offered but no edge or level", kAcqStart, 0, {{0x134D4, 0}}, TcErrNotFound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        AcquisitionRig rig;
        rig.regs.regs[0x13000] = c.acquisition;
        if (c.address)
            rig.regs.failing.insert(c.address);
        // Applied after the rig's defaults and before the build, so these values replace them.
        for (auto [address, value] : c.values)
            rig.regs.regs[address] = value;
        EXPECT_EQ(rig.Build(), c.expected);
    }
}

// Counterpart to the frame start cases above: an empty source set elsewhere still builds and
// leaves a shorter list of names.
TEST(AcquisitionSet, OnlyTheFrameStartSourceSetMustOfferSomething)
{
    AcquisitionRig rig;
    // Frame start is left out, since with an empty source register it would fail the build.
    rig.regs.regs[0x13000] = kAcqStart | kAcqEnd;
    // The source register of the acquisition start block, 0x134C0 + 0x08.
    rig.regs.regs[0x134C8] = 0;
    rig.regs.regs[0x13100] = 0;
    ASSERT_EQ(rig.Build(), 0u);
    const char* names = nullptr;
    uint32_t length = 0;
    // At throws when the attribute was not built, so a missing one fails the test instead of being
    // dereferenced.
    ASSERT_EQ(rig.At("AcqStartTriggerMode").RangeEnum(names, length), 0u);
    EXPECT_STREQ(names, "Disabled");
    ASSERT_EQ(rig.At("AcquisitionMode").RangeEnum(names, length), 0u);
    // With no mode offered the attribute still exists, and its range is an empty string, not an
    // error.
    EXPECT_STREQ(names, "");
}
