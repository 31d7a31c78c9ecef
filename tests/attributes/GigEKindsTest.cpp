// The register kinds against a register space in memory: what reaches the
// camera, what comes from the cache, who hears of a change.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "FakeRegisters.h"
#include "StatusTesting.h"
#include "attributes/AttributeMap.h"
#include "attributes/FeatureMap.h"
#include "attributes/UintAttribute.h"
#include "attributes/gige/Commands.h"
#include "attributes/gige/DependencyLinks.h"
#include "attributes/gige/GenericEnum.h"
#include "attributes/gige/GenericFlag.h"
#include "attributes/gige/GenericFloat.h"
#include "attributes/gige/GenericPoly.h"
#include "attributes/gige/GenericString.h"
#include "attributes/gige/GenericUint.h"
#include "attributes/gige/Inquiry.h"

namespace {

using tctest::FakeRegisters;

// Runs each register kind on a FakeRegisters space and judges it from three sides: the value or
// status it answers, the register contents and traffic counters, and how often a Listener was
// told. A test builds its attribute on a place from At, sets registers directly to play the
// camera, and calls Invalidate when the next get has to reach them. The tests share no state, but
// the steps inside one build on each other, as counters and notices add up.
constexpr uint32_t kReg = 0x12124;
constexpr uint32_t kReadWrite = TcFlagRead | TcFlagWrite;

// Puts the field at kReg, by default the whole register, readable and writable. The place keeps a
// pointer to regs, so regs has to outlive the attributes built on it.
sTcGigEPlace At(FakeRegisters& regs, uint32_t flags = kReadWrite, uint8_t width = 32,
                uint8_t offset = 0)
{
    sTcGigEPlace place;
    place.registers = &regs;
    place.field = {kReg, 0, offset, width};
    place.flags = flags;
    place.category = "/Test";
    return place;
}

// Counts how often it hears of a change.
class Listener : public pTcUintAttribute {
public:
    // With a journal, several listeners write their labels to one list, which shows the order in
    // which they were told. Without one, only the count is kept.
    explicit Listener(std::vector<std::string>* heard = nullptr, const char* label = "")
        : pTcUintAttribute(TcFlagRead, "/Test"), journal(heard), name(label)
    {
    }
    // Does not pass the notice on, so a test sees direct links only and never a chain of them.
    void OnDependencyChanged(uint32_t, pTcAttribute&) override
    {
        ++told;
        if (journal)
            journal->push_back(name);
    }
    // As a kind does after a change of its own.
    void Tell() { NotifyChanged(); }

    int told = 0;
    std::vector<std::string>* journal;
    const char* name;
};

// Checks the bit arithmetic without any register space.
TEST(RegisterField, InsertsAndExtractsFieldsAndLimitsSaturate)
{
    struct Case {
        uint32_t reg;
        uint32_t value;
        uint8_t offset;
        uint8_t width;
        uint32_t inserted;
        uint32_t extracted;
    };
    // In the first case bits 8 to 15 of 0xFFFFFFFF become 0x12 and the others stay, giving
    // 0xFFFF12FF. In the second, 0x1FF is cut to the 8 bits of the field, so it cannot spill into
    // its neighbours. The last two are the edges: the top bit alone, and a full 32-bit field,
    // where a mask made by shifting 1 by the width would be undefined.
    for (Case c : {Case{0xFFFFFFFF, 0x12, 8, 8, 0xFFFF12FF, 0xFF}, Case{0, 0x1FF, 0, 8, 0xFF, 0},
                   Case{0xAAAAAAAA, 1, 31, 1, 0xAAAAAAAA, 1},
                   Case{0x12345678, 0xCAFEF00D, 0, 32, 0xCAFEF00D, 0x12345678}}) {
        sTcRegisterField field{0, 0, c.offset, c.width};
        EXPECT_EQ(TcInsertField(c.reg, c.value, field), c.inserted) << std::hex << c.reg;
        EXPECT_EQ(TcExtractField(c.reg, field), c.extracted) << std::hex << c.reg;
    }
    // At the ends of the range the helpers stay put: 0 does not wrap to the largest value, nor the
    // largest value to 0.
    EXPECT_EQ(TcLessOne(0), 0u);
    EXPECT_EQ(TcLessOne(5), 4u);
    EXPECT_EQ(TcMoreOne(UINT32_MAX), UINT32_MAX);
    EXPECT_EQ(TcMoreOne(3), 4u);
}

TEST(GigEUint, RangeAndAccessAreCheckedBeforeAnyTraffic)
{
    FakeRegisters regs;
    pTcGigEAttrGenericUint width(At(regs), 1, 1360);
    EXPECT_EQ(width.SetUint(1360), 0u);
    EXPECT_EQ(regs.regs[kReg], 1360u);
    // Taken after the accepted write, so the refusals below, by range and by access, all have to
    // leave the counters exactly here.
    int before = regs.Traffic();
    EXPECT_EQ(width.SetUint(1361), TcErrOutOfRange);
    EXPECT_EQ(width.SetUint(0), TcErrOutOfRange);
    EXPECT_EQ(regs.Traffic(), before);

    pTcGigEAttrGenericUint readOnly(At(regs, TcFlagRead | TcFlagConst), 0, UINT32_MAX);
    pTcGigEAttrGenericUint writeOnly(At(regs, TcFlagWrite), 0, UINT32_MAX);
    // The 7 is a marker: a refused get or peek must leave the caller's variable as it was.
    uint32_t value = 7;
    EXPECT_EQ(readOnly.SetUint(1), TcErrForbidden);
    EXPECT_EQ(writeOnly.GetUint(value), TcErrForbidden);
    EXPECT_EQ(writeOnly.PeekUint(value), TcErrForbidden);
    EXPECT_EQ(value, 7u);
    EXPECT_EQ(regs.Traffic(), before);
}

// Counts reads to tell a cached answer from a fresh one, since both give 640.
TEST(GigEUint, CachesUntilInvalidatedUnlessVolatileOrDisabled)
{
    struct Case {
        const char* name;
        uint32_t flags;
        bool disable;
        int readsForTwoGets;
    };
    for (Case c : {Case{"cached", kReadWrite, false, 1},
                   Case{"volatile", kReadWrite | TcFlagVolatile, false, 2},
                   Case{"monitor open", kReadWrite, true, 2}}) {
        FakeRegisters regs;
        regs.regs[kReg] = 640;
        pTcGigEAttrGenericUint attribute(At(regs, c.flags), 0, 2000);
        if (c.disable)
            attribute.DisableCache();
        uint32_t value = 0;
        EXPECT_EQ(attribute.GetUint(value), 0u);
        EXPECT_EQ(attribute.GetUint(value), 0u);
        EXPECT_EQ(value, 640u) << c.name;
        EXPECT_EQ(regs.reads, c.readsForTwoGets) << c.name;
        // After Invalidate even the cached case needs one more read, so the total goes from 1 to
        // 2, and in the two uncached cases from 2 to 3.
        attribute.Invalidate();
        EXPECT_EQ(attribute.GetUint(value), 0u);
        EXPECT_EQ(regs.reads, c.readsForTwoGets + 1) << c.name;
    }
}

// Goes through three failures first, a value outside 1 to 100, a failing read and a failing write,
// and only then lets the attribute work, to show that none of them left a trace.
TEST(GigEUint, FailuresAndForeignValuesLeaveCacheAndListenersAlone)
{
    FakeRegisters regs;
    pTcGigEAttrGenericUint attribute(At(regs), 1, 100);
    Listener listener;
    ASSERT_EQ(attribute.AddDependent(listener), 0u);

    regs.regs[kReg] = 500; // the camera holds what the library does not accept
    uint32_t value = 9;
    EXPECT_EQ(attribute.GetUint(value), TcErrOutOfRange);
    regs.failing.insert(kReg);
    EXPECT_EQ(attribute.GetUint(value), TcErrUnplugged);
    EXPECT_EQ(attribute.SetUint(50), TcErrUnplugged);
    // The starting 9 survives both failed gets, and none of the three failures was told to the
    // listener.
    EXPECT_EQ(value, 9u);
    EXPECT_EQ(listener.told, 0);

    regs.failing.clear();
    // Had a failed access left 500 or 50 in the cache, the next get would answer that instead of
    // 42. The two notices counted below come from this first good read and from the write of 43.
    regs.regs[kReg] = 42;
    EXPECT_EQ(attribute.GetUint(value), 0u);
    EXPECT_EQ(attribute.SetUint(43), 0u);
    EXPECT_EQ(listener.told, 2); // a cached kind tells of every value from the camera
    EXPECT_EQ(attribute.PeekUint(value), 0u);
    EXPECT_EQ(value, 43u);
}

// A read tells the dependents only of a value that differs from the last
// one read or written, whether or not the kind caches: a get of an
// unchanged value costs one read and nothing more.
TEST(GigENumbers, ReadsTellOnlyOfAChangedValueWritesAlways)
{
    struct Case {
        const char* name;
        uint32_t flags;
        bool disable;
    };
    // Runs the same steps with the cache in use, ruled out by the volatile flag, and switched off,
    // because the rule about notices must not depend on caching.
    for (Case c :
         {Case{"cached", kReadWrite, false}, Case{"volatile", kReadWrite | TcFlagVolatile, false},
          Case{"monitor open", kReadWrite, true}}) {
        FakeRegisters regs;
        regs.regs[kReg] = 640;
        pTcGigEAttrGenericUint width(At(regs, c.flags), 0, 2000);
        sTcGigEPlace next = At(regs, c.flags);
        // The float gets the neighbouring register, so the two attributes do not overwrite each
        // other while one listener counts for both.
        next.field.base = kReg + 4;
        pTcGigEAttrGenericFloat exposure(next, 0.0f, 100.0f);
        if (c.disable) {
            width.DisableCache();
            exposure.DisableCache();
        }
        Listener listener;
        ASSERT_EQ(width.AddDependent(listener), 0u);
        ASSERT_EQ(exposure.AddDependent(listener), 0u);
        regs.regs[kReg + 4] = 0x41480000u; // 12.5
        uint32_t value = 0;
        float number = 0;
        EXPECT_EQ(width.GetUint(value), 0u);
        EXPECT_EQ(exposure.GetFloat(number), 0u);
        EXPECT_EQ(listener.told, 2) << c.name << ": the first read of each tells";
        // Makes the cached case read the camera again; without it the second get would be answered
        // from the cache and prove nothing about an unchanged read.
        width.Invalidate();
        exposure.Invalidate();
        EXPECT_EQ(width.GetUint(value), 0u);
        EXPECT_EQ(exposure.GetFloat(number), 0u);
        EXPECT_EQ(listener.told, 2) << c.name << ": unchanged";
        // Writes the value the register already holds: a write tells even then, while the read of
        // the same 640 above did not.
        EXPECT_EQ(width.SetUint(640), 0u);
        EXPECT_EQ(listener.told, 3) << c.name << ": a write always tells";
        width.Invalidate();
        EXPECT_EQ(width.GetUint(value), 0u);
        EXPECT_EQ(listener.told, 3) << c.name << ": the value written read back";
        // Changes the register behind the attribute's back, which is the one kind of read that has
        // to tell: 800 against the 640 last written.
        regs.regs[kReg] = 800;
        width.Invalidate();
        EXPECT_EQ(width.GetUint(value), 0u);
        EXPECT_EQ(listener.told, 4) << c.name << ": changed";
    }
}

// The field is bits 8 to 15. Of 0xABCD0C00 it yields 0x0C, and writing 0x10 must give 0xABCD1000,
// so the write has to merge the new bits into what the register holds.
TEST(GigEUint, NarrowFieldsKeepTheRestOfTheRegister)
{
    FakeRegisters regs;
    regs.regs[kReg] = 0xABCD0C00;
    pTcGigEAttrGenericUint depth(At(regs, kReadWrite, 8, 8), 0, 255);
    uint32_t value = 0;
    EXPECT_EQ(depth.GetUint(value), 0u);
    EXPECT_EQ(value, 0x0Cu);
    EXPECT_EQ(depth.SetUint(0x10), 0u);
    EXPECT_EQ(regs.regs[kReg], 0xABCD1000u);
}

TEST(GigEFloat, TakesTheRegisterBitsAndRefusesWhatIsNotANumber)
{
    FakeRegisters regs;
    pTcGigEAttrGenericFloat gain(At(regs), 0.0f, 24.0f);
    // A NaN compares false with both limits, so a check that only asks for below minimum or above
    // maximum would let it through. The write counter shows that neither refused value got as far
    // as the camera.
    EXPECT_EQ(gain.SetFloat(std::nanf("")), TcErrOutOfRange);
    EXPECT_EQ(gain.SetFloat(24.5f), TcErrOutOfRange);
    EXPECT_EQ(regs.writes, 0);
    EXPECT_EQ(gain.SetFloat(12.5f), 0u);
    EXPECT_EQ(regs.regs[kReg], 0x41480000u);
    // Forces the get to rebuild 12.5 from the register bits; otherwise the cached number could
    // come back and hide a wrong conversion.
    gain.Invalidate();
    float value = 0;
    EXPECT_EQ(gain.GetFloat(value), 0u);
    EXPECT_EQ(value, 12.5f);
}

TEST(GigEEnum, NamesAndValuesAreEntriesAndOnlyChangesAreTold)
{
    FakeRegisters regs;
    pTcGigEAttrGenericEnum mode(At(regs));
    ASSERT_EQ(mode.AddEntry(1, "Continuous"), 0u);
    ASSERT_EQ(mode.AddEntry(3, "MultiFrame"), 0u);
    Listener listener;
    ASSERT_EQ(mode.AddDependent(listener), 0u);

    EXPECT_EQ(mode.SetString("MultiFrame"), 0u);
    EXPECT_EQ(regs.regs[kReg], 3u);
    // Names match by exact case, and a value counts only if it is an entry: 2 is refused although
    // it lies between the entries 1 and 3. Neither refusal adds a notice.
    EXPECT_EQ(mode.SetString("multiframe"), TcErrOutOfRange);
    EXPECT_EQ(mode.SetUint(2), TcErrOutOfRange);
    EXPECT_EQ(listener.told, 1);

    const char* name = nullptr;
    EXPECT_EQ(mode.GetString(name), 0u);
    EXPECT_STREQ(name, "MultiFrame");
    EXPECT_EQ(mode.GetString(name), 0u); // uncached: both reach the camera
    EXPECT_EQ(regs.reads, 2);
    // An uncached enumeration compares with what it last read or wrote:
    // reading back the value it wrote tells nothing.
    EXPECT_EQ(listener.told, 1);

    // The camera changes its mode by itself. The value differs from the 3 last seen, so this read
    // tells, and the count goes to 2.
    regs.regs[kReg] = 1;
    uint32_t value = 0;
    EXPECT_EQ(mode.GetUint(value), 0u);
    EXPECT_EQ(value, 1u);
    EXPECT_EQ(listener.told, 2);
    // The register holds a value without an entry, so there is no name to give and the get fails
    // instead of answering the previous name.
    regs.regs[kReg] = 7;
    EXPECT_EQ(mode.GetString(name), TcErrOutOfRange);
    EXPECT_EQ(mode.PeekString(name), TcErrOutOfRange); // nothing cached: it asks the camera
}

// The two views of one register can disagree. With 0x80000000 bit 31 is set, so the name is On,
// but the whole register is neither 0 nor 1 and the value get is refused. With 0x00000001 the name
// would be Off while the value is 1.
TEST(GigEFlag, ByNameTheBitByValueTheWholeRegister)
{
    FakeRegisters regs;
    regs.regs[kReg] = 0x80000000;
    pTcGigEAttrGenericFlag flag(At(regs), 31);
    ASSERT_EQ(flag.Status(), 0u);
    const char* name = nullptr;
    EXPECT_EQ(flag.GetString(name), 0u);
    EXPECT_STREQ(name, "On");
    uint32_t value = 5;
    EXPECT_EQ(flag.GetUint(value), TcErrOutOfRange);
    EXPECT_EQ(value, 5u);

    // Bit 0 is set as well, to show that switching bit 31 off leaves the other bits alone.
    regs.regs[kReg] = 0x80000001;
    EXPECT_EQ(flag.SetString("Off"), 0u);
    EXPECT_EQ(regs.regs[kReg], 0x00000001u);
    EXPECT_EQ(flag.SetString("off"), TcErrOutOfRange);
    EXPECT_EQ(flag.GetUint(value), 0u);
    EXPECT_EQ(value, 1u);
    const char* names = nullptr;
    uint32_t length = 0;
    EXPECT_EQ(flag.RangeEnum(names, length), 0u);
    EXPECT_STREQ(names, "Off,On");
}

// In a 16-byte field 15 characters can be written, as the terminator takes the last byte; 16
// characters are refused before any write.
TEST(GigEString, CapacityCountsTheTerminatorAndAFullFieldIsReadWhole)
{
    FakeRegisters regs;
    pTcGigEAttrGenericString name(At(regs, kReadWrite, 16));
    EXPECT_EQ(name.SetString("0123456789abcde"), 0u); // capacity - 1 characters
    EXPECT_EQ(name.SetString("0123456789abcdef"), TcErrOutOfRange);
    EXPECT_EQ(regs.writes, 1);

    // The camera may fill all 16 bytes. The get must still answer a terminated string of exactly
    // 16 characters, so the terminator has to come from the library's side. The last get is then
    // answered from the cache.
    regs.PutText(kReg, "0123456789ABCDEF", 16); // no terminator inside the field
    name.Invalidate();
    const char* text = nullptr;
    EXPECT_EQ(name.GetString(text), 0u);
    EXPECT_STREQ(text, "0123456789ABCDEF");
    EXPECT_EQ(name.TextLength(), 16u);
    int reads = regs.reads;
    EXPECT_EQ(name.GetString(text), 0u);
    EXPECT_EQ(regs.reads, reads);
}

// A factor register that holds the factor minus one, the way binning
// without an inquiry set works.
class FactorMinusOne : public cTcGigEAttrGenericPoly {
public:
    using cTcGigEAttrGenericPoly::cTcGigEAttrGenericPoly;

protected:
    // Turns the factor into the register value just before a write; AfterReadUint is its exact
    // inverse. Both act only in the number form: in the enumeration form the value is already the
    // bit number to store, and taking one off would write 2 for "4x" instead of 3.
    void BeforeWriteUint(uint32_t& value) override
    {
        if (Type() == TcAttrTypeUint32)
            --value;
    }
    void AfterReadUint(uint32_t& value) override
    {
        if (Type() == TcAttrTypeUint32)
            ++value;
    }
};

// An attribute of this kind has no usable type until one of the Settle calls is made. From then
// on, calls of another type answer TcErrWrongType.
TEST(GigEPoly, BehavesAsTheTypeItSettledOn)
{
    FakeRegisters regs;
    FactorMinusOne factor(At(regs));
    uint32_t value = 0;
    EXPECT_EQ(factor.GetUint(value), TcErrWrongType); // not settled yet
    factor.SettleUint(1, 4);
    // The limits 1 to 4 apply to the factor and not to the register: 4 is accepted and stored as
    // 3, while 5 is refused although it would be stored as 4.
    EXPECT_EQ(factor.SetUint(4), 0u);
    EXPECT_EQ(regs.regs[kReg], 3u);
    EXPECT_EQ(factor.SetUint(5), TcErrOutOfRange);
    // Drops the cached factor, so the 4 below really comes from the register's 3 through
    // AfterReadUint.
    factor.Invalidate();
    EXPECT_EQ(factor.GetUint(value), 0u);
    EXPECT_EQ(value, 4u);
    float real = 0;
    const char* text = nullptr;
    EXPECT_EQ(factor.GetFloat(real), TcErrWrongType);
    EXPECT_EQ(factor.SetString("2x"), TcErrWrongType);
    uint32_t min = 0;
    uint32_t max = 0;
    EXPECT_EQ(factor.RangeUint(min, max), 0u);
    EXPECT_EQ(max, 4u);

    FactorMinusOne offered(At(regs));
    offered.SettleEnum();
    // Leaves out bit 2, which is why SetUint(2) is refused further down even though 2 lies between
    // two entries.
    for (auto [bit, name] : {std::pair{0u, "1x"}, {1u, "2x"}, {3u, "4x"}})
        ASSERT_EQ(offered.AddEntry(bit, name), 0u);
    EXPECT_EQ(offered.SetString("4x"), 0u);
    EXPECT_EQ(regs.regs[kReg], 3u);
    EXPECT_EQ(offered.SetUint(2), TcErrOutOfRange);
    offered.Invalidate();
    EXPECT_EQ(offered.GetString(text), 0u);
    EXPECT_STREQ(text, "4x");
    EXPECT_EQ(offered.RangeUint(min, max), TcErrWrongType);
}

// Three kinds of command on one register: the first writes a fixed value, the second sets one bit
// and waits for the camera to clear it, the third writes a constant into a field.
TEST(GigECommands, WriteAValueSetARequestBitOrFillAField)
{
    FakeRegisters regs;
    sTcGigEPlace place = At(regs, TcFlagWrite);
    cTcGigEAttrCommandValue start(place, 1);
    EXPECT_EQ(start.Run(), 0u);
    EXPECT_EQ(regs.regs[kReg], 1u);

    // Bit 4 is set beforehand to show that the request adds bit 0 and keeps the rest, giving 0x11.
    regs.regs[kReg] = 0x10;
    cTcGigEAttrCommandRequest trigger(place, 0);
    EXPECT_EQ(trigger.Run(), 0u);
    EXPECT_EQ(regs.regs[kReg], 0x11u);
    EXPECT_EQ(trigger.Run(), TcErrBadSequence); // the camera has not taken it yet
    // Plays the camera taking the request by clearing bit 0. The next run is accepted again, so
    // the command goes by the register and not by a memory of its own.
    regs.regs[kReg] = 0x10;
    EXPECT_EQ(trigger.Run(), 0u);

    regs.regs[kReg] = 0xFFFF0000;
    // The field is 4 bits wide at offset 4, so 0xA lands as 0xA0 and the upper half of the
    // register stays.
    cTcGigEAttrCommandField field(At(regs, TcFlagWrite, 4, 4), 0xA);
    EXPECT_EQ(field.Run(), 0u);
    EXPECT_EQ(regs.regs[kReg], 0xFFFF00A0u);
    uint32_t value = 0;
    EXPECT_EQ(field.GetUint(value), TcErrWrongType);
}

TEST(Inquiry, SetBitsPickTableEntriesInAscendingOrder)
{
    // Recorder stands first here but has the highest bit, so the expected lists tell order by bit
    // from order by table position.
    const sTcInquiryEntry table[] = {
        {4, 4, "Recorder"}, {1, 1, "Continuous"}, {2, 2, "SingleFrame"}, {3, 3, "MultiFrame"}};
    struct Case {
        uint32_t inquiry;
        eTcWhenEmpty whenEmpty;
        uint32_t status;
        const char* joined;
    };
    // 0x1E sets bits 1 to 4 and offers all four entries. 0x15 sets bits 0, 2 and 4; bit 0 has no
    // entry and is passed over. With 0x01 nothing matches, and the last argument decides whether
    // that is an empty list or TcErrNotFound.
    for (Case c :
         {Case{0x1E, eTcWhenEmpty::Allowed, 0, "Continuous,SingleFrame,MultiFrame,Recorder"},
          Case{0x15, eTcWhenEmpty::Fails, 0, "SingleFrame,Recorder"},
          Case{0x01, eTcWhenEmpty::Allowed, 0, ""},
          Case{0x01, eTcWhenEmpty::Fails, TcErrNotFound, ""}}) {
        FakeRegisters regs;
        regs.regs[0x13100] = c.inquiry;
        cTcEnumTable entries;
        EXPECT_EQ(TcAddInquiryEntries(regs, 0x13100, table, entries, c.whenEmpty), c.status)
            << std::hex << c.inquiry;
        const char* joined = nullptr;
        uint32_t length = 0;
        ASSERT_EQ(entries.Joined(joined, length), 0u);
        EXPECT_STREQ(joined, c.joined);
    }
    FakeRegisters regs;
    // An inquiry that cannot be read is reported with the register's own status, unlike one that
    // reads fine but offers nothing.
    regs.failing.insert(0x13100);
    cTcEnumTable entries;
    EXPECT_EQ(TcAddInquiryEntries(regs, 0x13100, table, entries), TcErrUnplugged);
}

TEST(DependencyLinks, GeometryAndFormatReachTheirDependentsAndMissingOnesAreSkipped)
{
    std::vector<std::string> heard;
    cTcAttributeMap map(true);
    // Only some of the attributes a camera can have are put in the map, so the linking below has
    // to succeed with names it does not find.
    for (const char* name :
         {"BinningX", "Width", "Height", "RegionX", "RegionY", "FrameRate", "PixelFormat"})
        ASSERT_EQ(map.Adopt(name, std::make_unique<Listener>(&heard, name)), 0u);
    cTcFeatureMap features;
    ASSERT_EQ(TcLinkGigEDependencies(map, features), 0u);

    // Clears the journal first, so the answer holds only those told by this one change, in the
    // order they were told. The cast relies on every attribute in the map being a Listener.
    auto tellFrom = [&](const char* name) {
        heard.clear();
        static_cast<Listener*>(map.Find(name))->Tell();
        return heard;
    };
    using tHeard = std::vector<std::string>;
    // FrameRate appears once although Width is linked to it too, because a Listener told of a
    // change does not pass it on.
    EXPECT_EQ(tellFrom("BinningX"), (tHeard{"Width", "Height", "RegionX", "RegionY", "FrameRate"}));
    EXPECT_EQ(tellFrom("PixelFormat"),
              (tHeard{"Width", "Height", "RegionX", "RegionY", "FrameRate"}));
    EXPECT_EQ(tellFrom("Width"), (tHeard{"FrameRate"}));
    EXPECT_EQ(tellFrom("FrameRate"), tHeard{}); // no exposure here
}

} // namespace
