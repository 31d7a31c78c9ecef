// What the acquisition and trigger attributes do with the camera's
// registers: where commands go, how the frame rate maps onto the period,
// how trigger sources read and write, the software trigger's request bit.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "AcquisitionRig.h"
#include "StatusTesting.h"

using namespace tctest;

namespace {

// Registers shared by several tests. The period is in microseconds, so a rate of 25 is held as
// 1000000 / 25 = 40000.
constexpr uint32_t kCommandRegister = 0x13014;
constexpr uint32_t kModeRegister = 0x13104;
constexpr uint32_t kPeriod = 0x13138;

// Counts what reaches it as a dependent.
class Hearer : public pTcAttribute {
public:
    Hearer() : pTcAttribute(TcAttrTypeUint32, TcFlagRead, "/Test", nullptr) {}
    // Who changed does not matter here, only how often the call comes.
    void OnDependencyChanged(uint32_t, pTcAttribute&) override { ++told; }
    int told = 0;
};

// Gives an empty string when the read fails; a caller that needs the reason passes status to get
// the code as well.
std::string EnumName(pTcAttribute& attribute, tTcStatus* status = nullptr)
{
    const char* name = nullptr;
    tTcStatus got = attribute.GetString(name);
    if (status)
        *status = got;
    return got.Ok() ? name : "";
}

// Gives the entries as one comma-separated string, in the attribute's own order, or "?" on
// failure, which equals none of the expected lists.
std::string Range(pTcAttribute& attribute)
{
    const char* names = nullptr;
    uint32_t length = 0;
    return attribute.RangeEnum(names, length).Ok() ? names : "?";
}

} // namespace

TEST(AcquisitionCommands, GoToTheCommandRegisterOrWithoutItToTheModeRegister)
{
    struct Case {
        bool commandInquiryReadable;
        const char* command;
        uint32_t address;
        uint32_t written;
        bool reportsValidity;
    };
    const Case cases[] = {
        {true, "AcquisitionStart", kCommandRegister, 1, false},
        {true, "AcquisitionStop", kCommandRegister, 0, false},
        {true, "AcquisitionAbort", kCommandRegister, 2, false},
        {false, "AcquisitionStart", kModeRegister, 1, true},
        {false, "AcquisitionStop", kModeRegister, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + (c.commandInquiryReadable ? "" : " on the mode"));
        AcquisitionRig rig;
        // A failing read of the command inquiry at 0x130F0 makes the build fall back to the mode
        // register, so it has to be arranged before Build.
        if (!c.commandInquiryReadable)
            rig.regs.failing.insert(0x130F0);
        // Stop writes 0, which would not show in a register that is already 0, so both registers
        // start with a value that no command writes.
        rig.regs.regs[kCommandRegister] = 0xEE;
        rig.regs.regs[kModeRegister] = 0xEE;
        ASSERT_EQ(rig.Build(), 0u);
        // Counted after Build, so that only the write of Run is measured. Exactly one write, found
        // at the expected address, also proves that the other register was left alone.
        int writes = rig.regs.writes;
        EXPECT_EQ(rig.At(c.command).Run(), 0u);
        EXPECT_EQ(rig.regs.writes, writes + 1);
        EXPECT_EQ(rig.regs.regs[c.address], c.written);

        // The same bit is set in each case, but only commands that went to the mode register
        // report themselves invalid because of it; those with a command register ignore it.
        rig.regs.regs[0x13010] = 1u << 1; // trigger setup invalid
        bool invalid = false;
        EXPECT_EQ(rig.At(c.command).IsInvalid(invalid), 0u);
        EXPECT_EQ(invalid, c.reportsValidity);
    }
}

TEST(AcquisitionMode, OffersTheModesOfTheInquiryAndIsNeverCached)
{
    AcquisitionRig rig;
    // Bit n offers the mode with value n: 0x16 has bits 1, 2 and 4 set, and Recorder is then
    // written as 4. MultiFrame has no bit here and is refused when set.
    rig.regs.regs[0x13100] = 0x16; // continuous, single frame, recorder
    ASSERT_EQ(rig.Build(), 0u);
    pTcAttribute& mode = rig.At("AcquisitionMode");
    EXPECT_EQ(Range(mode), "Continuous,SingleFrame,Recorder");
    EXPECT_EQ(mode.SetString("Recorder"), 0u);
    EXPECT_EQ(rig.regs.regs[kModeRegister], 4u);
    EXPECT_EQ(mode.SetString("MultiFrame"), TcErrOutOfRange);
    // Changed behind the attribute's back after Recorder was set; a cached value would still read
    // Recorder.
    rig.regs.regs[kModeRegister] = 2;
    EXPECT_EQ(EnumName(mode), "SingleFrame");
}

TEST(SingleTrigger, SourcesEventsAndDelayLimitComeFromTheCamera)
{
    AcquisitionRig rig;
    // Bit 1 of 0x13000 announces the single trigger. The inquiries are filled in before Build,
    // which decides from them what to offer.
    rig.regs.regs[0x13000] = 1u << 1;
    rig.regs.regs[0x13120] = 0x61; // free run, fixed rate, software
    rig.regs.regs[0x13144] = 250;
    ASSERT_EQ(rig.Build(), 0u);
    EXPECT_EQ(Range(rig.At("TriggerMode")), "Freerun,FixedRate,Software");
    EXPECT_EQ(rig.At("TriggerMode").SetString("Software"), 0u);
    // The source is written as its plain number, 6, without the enable bit that the sources of the
    // trigger features carry.
    EXPECT_EQ(rig.regs.regs[0x13124], 6u);
    EXPECT_EQ(Range(rig.At("ExternalTriggerEvent")),
              "EdgeRising,EdgeFalling,EdgeAny,LevelHigh,LevelLow");
    // Event values count from 0 in the order of the list above, so 3 is LevelHigh.
    rig.regs.regs[0x13140] = 3;
    EXPECT_EQ(EnumName(rig.At("ExternalTriggerEvent")), "LevelHigh");

    uint32_t min = 1, max = 0;
    ASSERT_EQ(rig.At("ExternalTriggerDelay").RangeUint(min, max), 0u);
    EXPECT_EQ(min, 0u);
    EXPECT_EQ(max, 250u);
    EXPECT_EQ(rig.At("ExternalTriggerDelay").SetUint(251), TcErrOutOfRange);

    EXPECT_EQ(rig.At("SoftwareTrigger").Run(), 0u);
    EXPECT_EQ(rig.regs.regs[0x13150], 1u);
    EXPECT_EQ(rig.At("SoftwareTrigger").Run(), 0u); // no request bit: it always writes

    // One bit for an invalid trigger setup marks all of these at once, the frame rate included,
    // since it depends on the same setup.
    rig.regs.regs[0x13010] = 1u << 1;
    for (const char* name : {"TriggerMode", "SoftwareTrigger", "ExternalTriggerEvent",
                             "ExternalTriggerDelay", "FrameRate"}) {
        bool invalid = false;
        EXPECT_EQ(rig.At(name).IsInvalid(invalid), 0u);
        EXPECT_TRUE(invalid) << name;
    }
}

TEST(TriggerSource, ReadsByTheEnableBitAndWritesEntryValuesUnchanged)
{
    struct Case {
        const char* mode;
        uint32_t reg;
        uint32_t held;
        const char* reads; // null: OutOfRange
    };
    // Bit 31 is the enable bit and the low bits name the source. With the bit clear the source is
    // ignored: the frame start trigger reads FixedRate even when holding 3, the acquisition start
    // trigger reads Disabled even when holding 6. With it set, a source that is unknown or not
    // offered is an error, not a guess.
    const Case cases[] = {
        {"FrameStartTriggerMode", 0x13410, 3, "FixedRate"},
        {"FrameStartTriggerMode", 0x13410, 0, "FixedRate"},
        {"FrameStartTriggerMode", 0x13410, 0x80000006, "Software"},
        {"FrameStartTriggerMode", 0x13410, 0x80000000, "Freerun"},
        {"AcqStartTriggerMode", 0x134D0, 0, "Disabled"},
        {"AcqStartTriggerMode", 0x134D0, 6, "Disabled"},
        {"AcqStartTriggerMode", 0x134D0, 0x80000001, "SyncIn1"},
        {"AcqEndTriggerMode", 0x13510, 0x80000004, "SyncIn4"},
        {"AcqRecTriggerMode", 0x13590, 0x80000007, nullptr},
        {"AcqRecTriggerMode", 0x13590, 0x80000002, nullptr}, // not offered below
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " holding " + std::to_string(c.held));
        AcquisitionRig rig;
        // Bit 8 announces the frame start trigger, bit 11 acquisition start, and bit 12 both
        // acquisition end and the recorder.
        rig.regs.regs[0x13000] = (1u << 8) | (1u << 11) | (1u << 12);
        rig.regs.regs[0x13588] = 0x7B; // the recorder lacks SyncIn2
        ASSERT_EQ(rig.Build(), 0u);
        // Written after Build, so the name can come only from a read made by the get itself.
        rig.regs.regs[c.reg] = c.held;
        tTcStatus status;
        std::string name = EnumName(rig.At(c.mode), &status);
        if (c.reads)
            EXPECT_EQ(name, c.reads);
        else
            EXPECT_EQ(status, TcErrOutOfRange);
    }

    // The other direction, range and writing. Disabled is added to the acquisition start trigger
    // although the inquiry 0x21 has only bits 0 and 5; the frame start trigger does not get it and
    // refuses it.
    AcquisitionRig rig;
    rig.regs.regs[0x13000] = (1u << 8) | (1u << 11);
    rig.regs.regs[0x13408] = 0x21; // free run, fixed rate
    rig.regs.regs[0x134C8] = 0x21;
    ASSERT_EQ(rig.Build(), 0u);
    EXPECT_EQ(Range(rig.At("FrameStartTriggerMode")), "Freerun,FixedRate");
    EXPECT_EQ(Range(rig.At("AcqStartTriggerMode")), "Freerun,FixedRate,Disabled");
    EXPECT_EQ(rig.At("AcqStartTriggerMode").SetString("Disabled"), 0u);
    // Disabled is stored as 6 with the enable bit clear; FixedRate, below, is source 5 with the
    // enable bit set, 0x80000005.
    EXPECT_EQ(rig.regs.regs[0x134D0], 6u);
    EXPECT_EQ(rig.At("AcqStartTriggerMode").SetString("FixedRate"), 0u);
    EXPECT_EQ(rig.regs.regs[0x134D0], 0x80000005u);
    EXPECT_EQ(rig.At("FrameStartTriggerMode").SetString("Disabled"), TcErrOutOfRange);
}

TEST(TriggerFeatures, EventAndDelayLiveInTheTriggersBlock)
{
    AcquisitionRig rig;
    rig.regs.regs[0x13000] = 1u << 12;
    // Bits 2 and 4 of 0x14 are the values of EdgeAny and LevelLow, and 4 is what setting LevelLow
    // writes.
    rig.regs.regs[0x13514] = 0x14; // edge any, level low
    rig.regs.regs[0x13164] = 300;
    ASSERT_EQ(rig.Build(), 0u);
    EXPECT_EQ(Range(rig.At("AcqEndTriggerEvent")), "EdgeAny,LevelLow");
    EXPECT_EQ(rig.At("AcqEndTriggerEvent").SetString("LevelLow"), 0u);
    EXPECT_EQ(rig.regs.regs[0x13518], 4u);
    // Both delays take their maximum from the one register 0x13164, while each value has its own
    // register in its trigger's block.
    for (const char* delay : {"AcqEndTriggerDelay", "AcqRecTriggerDelay"}) {
        uint32_t min = 1, max = 0;
        ASSERT_EQ(rig.At(delay).RangeUint(min, max), 0u);
        EXPECT_EQ(min, 0u);
        EXPECT_EQ(max, 300u) << delay;
    }
    EXPECT_EQ(rig.At("AcqRecTriggerDelay").SetUint(300), 0u);
    EXPECT_EQ(rig.regs.regs[0x1359C], 300u);
    EXPECT_EQ(rig.At("AcqRecTriggerDelay").SetUint(301), TcErrOutOfRange);
}

TEST(TriggerFeatures, SoftwareTriggerWaitsUntilTheCameraTookTheLastOne)
{
    AcquisitionRig rig;
    rig.regs.regs[0x13000] = 1u << 8;
    // Bit 0 is the request. Run must read the register and add its bit, 0x100 becoming 0x101;
    // writing a plain 1 would wipe the camera's bit. While bit 0 is set, Run refuses and leaves
    // the register as it is.
    rig.regs.regs[0x13160] = 0x100; // a bit of the camera's own
    ASSERT_EQ(rig.Build(), 0u);
    pTcAttribute& software = rig.At("FrameStartTriggerSoftware");
    EXPECT_EQ(software.Run(), 0u);
    EXPECT_EQ(rig.regs.regs[0x13160], 0x101u);
    EXPECT_EQ(software.Run(), TcErrBadSequence);
    EXPECT_EQ(rig.regs.regs[0x13160], 0x101u);
    rig.regs.regs[0x13160] = 0x100; // the camera took it
    EXPECT_EQ(software.Run(), 0u);
    EXPECT_EQ(rig.regs.regs[0x13160], 0x101u);
}

TEST(FrameRate, RangeComesFromThePeriodLimitsAndReloadsWhenToldOfAChange)
{
    struct Case {
        uint32_t shortest; // 0x13130
        uint32_t longest;  // 0x13134
        float min;
        float max;
    };
    // Rate and period are reciprocal, so the limits swap: the longest period gives the minimum,
    // 1000000 / 10000000 = 0.1, and the shortest the maximum, 1000000 / 40 = 25000. A limit of 0
    // gives a rate of 0 instead of a division by zero.
    for (Case c : {Case{100, 10000000, 0.1f, 10000.0f}, Case{0, 0, 0.0f, 0.0f},
                   Case{40, 0, 0.0f, 25000.0f}}) {
        SCOPED_TRACE(c.shortest);
        AcquisitionRig rig;
        ASSERT_EQ(rig.Build(), 0u);
        pTcAttribute& rate = rig.At("FrameRate");
        // The limits are set only after Build and then announced by hand, which is what makes the
        // attribute load them again.
        rig.regs.regs[0x13130] = c.shortest;
        rig.regs.regs[0x13134] = c.longest;
        Hearer changed;
        rate.OnDependencyChanged(0, changed);
        float min = -1, max = -1;
        ASSERT_EQ(rate.RangeFloat(min, max), 0u);
        EXPECT_FLOAT_EQ(min, c.min);
        EXPECT_FLOAT_EQ(max, c.max);
    }
}

TEST(FrameRate, SetWritesTheRoundedPeriod)
{
    struct Case {
        uint32_t shortest;
        float rate;
        uint32_t period; // 0: refused with OutOfRange
    };
    // As a float the highest rate of a 3 µs period lies a little above
    // 333333.33: its exact period is just below 3 and only rounds to it.
    const float kThreeMax = static_cast<float>(1000000.0 / 3);
    // 1000000 / 30 is 33333.33 and goes down, 1000000 / 6 is 166666.67 and goes up, so cutting off
    // the fraction would fail. NaN compares false with both limits and still has to be refused.
    const Case cases[] = {
        {100, 25.0f, 40000},   {100, 30.0f, 33333},
        {100, 0.1f, 10000000}, {100, 10000.0f, 100}, // exactly the maximum
        {3, kThreeMax, 3},                           // a maximum that is no whole number
        {100, 6.0f, 166667},   {100, 10000.5f, 0},
        {100, 0.09f, 0},       {100, std::nanf(""), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        AcquisitionRig rig;
        // The longest period stays as the rig sets it, which is why 0.1 is accepted and 0.09
        // refused.
        rig.regs.regs[0x13130] = c.shortest;
        ASSERT_EQ(rig.Build(), 0u);
        Hearer hearer;
        ASSERT_EQ(rig.At("FrameRate").AddDependent(hearer), 0u);
        // A value that no case writes, so a matching period must come from the set.
        rig.regs.regs[kPeriod] = 12345;
        if (c.period == 0) {
            // A refused rate must neither touch the camera nor tell the dependents; an accepted
            // one tells them exactly once.
            int writes = rig.regs.writes;
            EXPECT_EQ(rig.At("FrameRate").SetFloat(c.rate), TcErrOutOfRange);
            EXPECT_EQ(rig.regs.writes, writes);
            EXPECT_EQ(hearer.told, 0);
        } else {
            EXPECT_EQ(rig.At("FrameRate").SetFloat(c.rate), 0u);
            EXPECT_EQ(rig.regs.regs[kPeriod], c.period);
            EXPECT_EQ(hearer.told, 1);
        }
    }
}

TEST(FrameRate, RatesWhosePeriodPassesTheRegisterWriteTheLongestPeriod)
{
    AcquisitionRig rig;
    rig.regs.regs[0x13134] = 0; // no lower limit
    ASSERT_EQ(rig.Build(), 0u);
    // 1000000 / 0.0001 is 10000000000, more than 32 bits hold, so the largest value is written
    // instead of a wrapped one. A rate of 0 is within range here and is written as period 0.
    EXPECT_EQ(rig.At("FrameRate").SetFloat(0.0001f), 0u);
    EXPECT_EQ(rig.regs.regs[kPeriod], 4294967295u);
    EXPECT_EQ(rig.At("FrameRate").SetFloat(0.0f), 0u);
    EXPECT_EQ(rig.regs.regs[kPeriod], 0u);
}

TEST(FrameRate, GetPullsAPeriodOutsideTheLimitsToTheNearerLimit)
{
    struct Case {
        uint32_t shortest;
        uint32_t longest;
        uint32_t held;
        float reads;
        uint32_t writtenBack; // 0: nothing written
    };
    // A held 50 means a rate of 20000, above the maximum of 10000, so the get returns 10000 and
    // writes 100 to the camera. In the last row the range is 0 to 0, so rate 0 lies inside it and
    // nothing is written.
    const Case cases[] = {
        {100, 10000000, 40000, 25.0f, 0},
        {100, 10000000, 100, 10000.0f, 0},
        {100, 10000000, 50, 10000.0f, 100},        // faster than the camera allows
        {100, 10000000, 20000000, 0.1f, 10000000}, // slower
        {100, 10000000, 0, 0.1f, 10000000},        // no period: rate 0, below the minimum
        {0, 0, 0, 0.0f, 0},                        // nothing known at all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.held);
        AcquisitionRig rig;
        rig.regs.regs[0x13130] = c.shortest;
        rig.regs.regs[0x13134] = c.longest;
        ASSERT_EQ(rig.Build(), 0u);
        Hearer hearer;
        ASSERT_EQ(rig.At("FrameRate").AddDependent(hearer), 0u);
        rig.regs.regs[kPeriod] = c.held;
        int writes = rig.regs.writes;
        float rate = -1;
        EXPECT_EQ(rig.At("FrameRate").GetFloat(rate), 0u);
        EXPECT_FLOAT_EQ(rate, c.reads);
        EXPECT_EQ(rig.regs.writes, writes + (c.writtenBack ? 1 : 0));
        if (c.writtenBack) {
            EXPECT_EQ(rig.regs.regs[kPeriod], c.writtenBack);
        }
        // A get tells the dependents once even when it wrote nothing back.
        EXPECT_EQ(hearer.told, 1);
    }

    // Never cached: each get reads the camera; a failing write-back fails it.
    AcquisitionRig rig;
    ASSERT_EQ(rig.Build(), 0u);
    float rate = 0;
    // Two gets cost exactly two reads, so a get reads the period alone and not the limits again.
    int reads = rig.regs.reads;
    EXPECT_EQ(rig.At("FrameRate").GetFloat(rate), 0u);
    EXPECT_EQ(rig.At("FrameRate").GetFloat(rate), 0u);
    EXPECT_EQ(rig.regs.reads, reads + 2);
    // Period 1 is a rate of 1000000, above the maximum, which forces the write-back that is made
    // to fail here. The get then passes on that error and leaves the caller's rate at -1.
    rig.regs.regs[kPeriod] = 1;
    rig.regs.failingWrites.insert(kPeriod);
    rate = -1;
    EXPECT_EQ(rig.At("FrameRate").GetFloat(rate), TcErrUnplugged);
    EXPECT_EQ(rate, -1.0f);
}
