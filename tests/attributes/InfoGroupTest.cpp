// The information group against a register space in memory: the
// attribute set it builds, which registers it reads, and its constant,
// cached values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CatalogueTesting.h"
#include "StatusTesting.h"
#include "attributes/catalogue/InfoAttributes.h"
#include "attributes/catalogue/InfoGroup.h"
#include "attributes/catalogue/NameAttributes.h"

using namespace tctest;

namespace {

constexpr uint32_t kString = TcAttrTypeString;
constexpr uint32_t kEnum = TcAttrTypeEnum;
constexpr uint32_t kUint = TcAttrTypeUint32;
constexpr uint32_t kConst = TcFlagRead | TcFlagConst; // 9
constexpr uint32_t kReadWrite = TcFlagRead | TcFlagWrite;

// The information table, with "CameraName" as the set-up decides.
std::vector<sAttributeRow> InfoRows(uint32_t cameraNameFlags)
{
    // Each row gives name, type, flags and category, with a null last field. Only the flags of
    // "CameraName" vary, because they depend on whether the name block could be read during the
    // build.
    return {
        {"UniqueId", kUint, kConst, "/Info", nullptr},
        {"PartNumber", kUint, kConst, "/Info/Part", nullptr},
        {"PartVersion", kString, kConst, "/Info/Part", nullptr},
        {"PartRevision", kString, kConst, "/Info/Part", nullptr},
        {"TimeStampFrequency", kUint, kConst, "/Info", nullptr},
        {"SerialNumber", kUint, kConst, "/Info/Part", nullptr},
        {"CameraName", kString, cameraNameFlags, "/Info", nullptr},
        {"ModelName", kString, kConst, "/Info", nullptr},
        {"FirmwareVerMajor", kUint, kConst, "/Info/Firmware", nullptr},
        {"FirmwareVerMinor", kUint, kConst, "/Info/Firmware", nullptr},
        {"FirmwareVerBuild", kUint, kConst, "/Info/Firmware", nullptr},
        {"SensorType", kEnum, kConst, "/Info/Sensor", nullptr},
        {"SensorWidth", kUint, kConst, "/Info/Sensor", nullptr},
        {"SensorHeight", kUint, kConst, "/Info/Sensor", nullptr},
        {"SensorBits", kUint, kConst, "/Info/Sensor", nullptr},
    };
}

// A camera's maker block in both layouts at once: which one the group reads
// shows in the values.
void FillInfo(FakeRegisters& regs, uint32_t layout)
{
    // The layout word selects the pair of part registers: 1 reads 0xF010 and 0xF014, while 0 and 2
    // read 0xF02C and 0xF030. The two pairs hold different values, so a wrong choice cannot pass
    // unnoticed.
    regs.regs[0xF004] = layout;
    regs.regs[0xF008] = 0x00C0FE;
    regs.regs[0xF010] = 1360;   // part number, layout 1
    regs.regs[0xF014] = 'A';    // part version, layout 1
    regs.regs[0xF02C] = 2720;   // part number, other layouts
    regs.regs[0xF030] = 0x4243; // part version, other layouts: low byte 'C'
    // The value is 0x1242. The upper byte is there to be dropped, leaving "B" as the revision.
    regs.regs[0xF018] = 0x1200 | 'B';
    regs.regs[0xF01C] = 77;
    regs.regs[0xF110] = 1;
    regs.regs[0xF114] = 2;
    regs.regs[0xF118] = 42;
    // The value is 0xC01. Its lowest bits give sensor type 1, "Bayer".
    regs.regs[0x11020] = (12u << 8) | 1;
    regs.regs[0x11024] = 1360;
    regs.regs[0x11028] = 1024;
    // Holds spaces on purpose: the attributes answer only the part before the first one,
    // "TS-1360M".
    regs.PutText(0x68, "TS-1360M GigE mono", 32);
    regs.PutText(0xE8, "left door", 16);
}

// Folds a failure into the returned text, as in "status 8", so that one comparison covers both the
// value and the outcome.
std::string Text(pTcAttribute& attribute)
{
    const char* text = nullptr;
    tTcStatus got = attribute.GetString(text);
    return got.Ok() ? std::string(text) : "status " + std::to_string(got.Code());
}

uint32_t Number(pTcAttribute& attribute)
{
    // A recognisable start value: if a failing get leaves it untouched, the later comparison shows
    // 0xDEAD and not a believable zero.
    uint32_t value = 0xDEAD;
    EXPECT_EQ(attribute.GetUint(value), 0u) << attribute.Name();
    return value;
}

} // namespace

TEST(InfoGroup, BuildsTheTablesAttributesForEachSetUp)
{
    struct Case {
        const char* setUp;
        uint32_t layout;
        bool nameProbeFails;
        uint32_t cameraNameFlags;
        uint32_t partNumber;
        const char* partVersion;
    } cases[] = {
        {"layout 1, name block readable", 1, false, kReadWrite, 1360, "A"},
        {"layout 1, name block failing", 1, true, kConst, 1360, "A"},
        {"layout 0, name block readable", 0, false, kReadWrite, 2720, "C"},
        {"layout 2, name block failing", 2, true, kConst, 2720, "C"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setUp);
        FakeRegisters regs;
        FillInfo(regs, c.layout);
        // Must be set before the group is built, because the probe of the name block runs during
        // the build and settles whether "CameraName" is writable.
        if (c.nameProbeFails)
            regs.failing.insert(0xE8);
        BuiltGroup group(regs, TcBuildInfoGroupFrom);
        ASSERT_EQ(group.result, 0u);
        EXPECT_EQ(DescribeAll(group.attributes), DescribeAll(InfoRows(c.cameraNameFlags)));
        EXPECT_EQ(Number(group["PartNumber"]), c.partNumber);
        EXPECT_EQ(Text(group["PartVersion"]), c.partVersion);
        EXPECT_EQ(Text(group["PartRevision"]), "B");
        EXPECT_EQ(Text(group["ModelName"]), "TS-1360M");
        // The writable name is the user's; the other is the model name.
        if (c.nameProbeFails) {
            // The name block now reads well and holds "left door", yet the model name is still
            // answered: the choice made at build time stays for the life of the attribute.
            regs.failing.clear();
            EXPECT_EQ(Text(group["CameraName"]), "TS-1360M");
        } else {
            EXPECT_EQ(Text(group["CameraName"]), "left door");
        }
    }
}

TEST(InfoGroup, ReadsTheCameraOnlyForTheLayoutWordAndTheNameProbe)
{
    FakeRegisters regs;
    FillInfo(regs, 1);
    BuiltGroup group(regs, TcBuildInfoGroupFrom);
    ASSERT_EQ(group.result, 0u);
    // One read is the layout word at 0xF004, the other the probe at 0xE8. All other values wait
    // until they are first asked for.
    EXPECT_EQ(regs.reads, 2);
    EXPECT_EQ(regs.writes, 0);
}

TEST(InfoGroup, FailingLayoutWordFailsTheBuildWithItsStatus)
{
    FakeRegisters regs;
    FillInfo(regs, 1);
    regs.failing.insert(0xF004);
    regs.failure = tTcStatus::Timeout;
    BuiltGroup group(regs, TcBuildInfoGroupFrom);
    EXPECT_EQ(group.result, TcErrTimeout);
    // The build leaves no partial set behind when the layout is unknown.
    EXPECT_EQ(group.attributes.Count(), 0u);
}

TEST(InfoGroup, ValuesOfEveryAttribute)
{
    FakeRegisters regs;
    FillInfo(regs, 1);
    // The session facts are the sensor bits, 12, and a 64-bit time stamp frequency that does not
    // fit a 32-bit attribute.
    BuiltGroup group(regs, TcBuildInfoGroupFrom, {12, 0x2'0000'0400ull});
    ASSERT_EQ(group.result, 0u);
    EXPECT_EQ(Number(group["UniqueId"]), 0x00C0FEu);
    EXPECT_EQ(Number(group["SerialNumber"]), 77u);
    EXPECT_EQ(Number(group["FirmwareVerMajor"]), 1u);
    EXPECT_EQ(Number(group["FirmwareVerMinor"]), 2u);
    EXPECT_EQ(Number(group["FirmwareVerBuild"]), 42u);
    EXPECT_EQ(Text(group["SensorType"]), "Bayer");
    EXPECT_EQ(Number(group["SensorType"]), 1u);
    EXPECT_EQ(Number(group["SensorWidth"]), 1360u);
    EXPECT_EQ(Number(group["SensorHeight"]), 1024u);
    // The session's values, taken at build: the camera is not asked.
    int before = regs.Traffic();
    EXPECT_EQ(Number(group["TimeStampFrequency"]), 0x400u); // the low 32 bits
    EXPECT_EQ(Number(group["SensorBits"]), 12u);
    // Elsewhere these two calls can force a new read. Here the value has no register behind it to
    // go back to, so it must survive both.
    group["TimeStampFrequency"].Invalidate();
    group["SensorBits"].DisableCache();
    EXPECT_EQ(Number(group["TimeStampFrequency"]), 0x400u);
    EXPECT_EQ(Number(group["SensorBits"]), 12u);
    EXPECT_EQ(regs.Traffic(), before);
}

TEST(InfoGroup, WithoutSessionTheSessionValuesAreZero)
{
    FakeRegisters regs;
    FillInfo(regs, 1);
    BuiltGroup group(regs, [](const sTcCatalogueTarget& target, const sTcSessionFacts&) {
        return TcBuildInfoGroup(target); // the fake has no session
    });
    ASSERT_EQ(group.result, 0u);
    EXPECT_EQ(Number(group["TimeStampFrequency"]), 0u);
    // Zero although the sensor register filled above carries a 12: the bit depth is taken from the
    // session, not from that register.
    EXPECT_EQ(Number(group["SensorBits"]), 0u);
}

TEST(InfoGroup, InformationAttributesRefuseWritesWithForbidden)
{
    FakeRegisters regs;
    FillInfo(regs, 1);
    regs.failing.insert(0xE8); // "CameraName" is the model name too
    BuiltGroup group(regs, TcBuildInfoGroupFrom);
    // Cleared before the writes, so that a refusal can only come from the attribute and not from a
    // failing register.
    regs.failing.clear();
    ASSERT_EQ(group.result, 0u);
    sTcAttributeCursor cursor;
    for (tTcStatus more = group.attributes.First(cursor); more.Ok();
         more = group.attributes.Next(cursor)) {
        pTcAttribute& attribute = *cursor.attribute;
        // Each attribute is given a value of its own type, and the enum a name in regular use, so
        // that Forbidden is not hidden behind a complaint about the value.
        tTcStatus refused = attribute.Type() == kUint   ? attribute.SetUint(1)
                            : attribute.Type() == kEnum ? attribute.SetString("Mono")
                                                        : attribute.SetString("x");
        EXPECT_EQ(refused, TcErrForbidden) << cursor.name;
    }
    EXPECT_EQ(regs.writes, 0);
}

TEST(InfoGroup, CachedInformationIsReadOnceAndAgainAfterInvalidate)
{
    FakeRegisters regs;
    FillInfo(regs, 1);
    BuiltGroup group(regs, TcBuildInfoGroupFrom);
    ASSERT_EQ(group.result, 0u);
    for (const char* name : {"UniqueId", "PartNumber", "SerialNumber", "FirmwareVerBuild",
                             "SensorWidth", "SensorHeight", "SensorType"}) {
        SCOPED_TRACE(name);
        int before = regs.reads;
        Number(group[name]);
        Number(group[name]);
        // The first get reads the register and the second is answered from the cache. Invalidate
        // then costs exactly one further read.
        EXPECT_EQ(regs.reads, before + 1);
        group[name].Invalidate();
        Number(group[name]);
        EXPECT_EQ(regs.reads, before + 2);
    }
    for (const char* name : {"PartVersion", "PartRevision", "ModelName", "CameraName"}) {
        SCOPED_TRACE(name);
        int before = regs.reads;
        Text(group[name]);
        Text(group[name]);
        // This holds for "CameraName" as well, so the probe made during the build does not count
        // as its first read: the text is fetched when it is first wanted.
        EXPECT_EQ(regs.reads, before + 1);
    }
}

TEST(InfoGroup, MonitorAccessStopsCachingOnlyTheMakerNumbersAndTheModelName)
{
    FakeRegisters regs;
    FillInfo(regs, 1);
    BuiltGroup group(regs, TcBuildInfoGroupFrom);
    ASSERT_EQ(group.result, 0u);
    struct Case {
        const char* name;
        bool text;
        // 2 means that each get goes to the camera, 0 that the cache is kept in spite of
        // DisableCache.
        int readsOfTwoGets; // after DisableCache, with the value once read before
    } cases[] = {
        {"UniqueId", false, 2},
        {"FirmwareVerMajor", false, 2},
        {"PartNumber", false, 2},
        {"SerialNumber", false, 2},
        {"SensorWidth", false, 0},
        {"SensorHeight", false, 0},
        {"SensorType", false, 0},
        {"PartVersion", true, 0},
        {"PartRevision", true, 0},
        {"CameraName", true, 0},
        // The model name forgets once, then caches again after its read.
        {"ModelName", true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pTcAttribute& attribute = group[c.name];
        // Fills the cache first. Without this get, an attribute that keeps its cache would still
        // show one read below. The casts give both branches the same type, void.
        c.text ? (void)Text(attribute) : (void)Number(attribute);
        attribute.DisableCache();
        int before = regs.reads;
        for (int i = 0; i < 2; ++i)
            c.text ? (void)Text(attribute) : (void)Number(attribute);
        EXPECT_EQ(regs.reads - before, c.readsOfTwoGets);
    }
}

TEST(InfoGroup, EmptyUserNameAnswersTheModelNameCutAtItsFirstSpace)
{
    FakeRegisters regs;
    FillInfo(regs, 1);
    // An empty block is still a readable one, so the build's probe succeeds and the fallback to
    // the model name happens when the value is fetched.
    regs.PutText(0xE8, "", 16);
    BuiltGroup group(regs, TcBuildInfoGroupFrom);
    ASSERT_EQ(group.result, 0u);
    EXPECT_EQ(Text(group["CameraName"]), "TS-1360M");
}

TEST(InfoGroup, CameraNameWritesSixteenBytesAndKeepsWhatItWrote)
{
    FakeRegisters regs;
    FillInfo(regs, 1);
    BuiltGroup group(regs, TcBuildInfoGroupFrom);
    ASSERT_EQ(group.result, 0u);
    pTcAttribute& name = group["CameraName"];
    // Sixteen characters need a seventeenth byte for the terminator, so the text is refused before
    // anything is written. Fifteen characters and the zero fill the field exactly.
    EXPECT_EQ(name.SetString("sixteen chars!!!"), TcErrOutOfRange);
    EXPECT_EQ(regs.writes, 0);
    EXPECT_EQ(name.SetString("fifteen chars!!"), 0u);
    EXPECT_EQ(regs.memory[0xE8 + 14], '!');
    EXPECT_EQ(regs.memory[0xE8 + 15], 0);
    EXPECT_EQ(name.SetString("bay 4"), 0u);
    EXPECT_EQ(regs.memory[0xE8 + 5], 0); // the rest of the field zero-filled
    // This byte held '!' from the previous write, so a zero here proves that the whole field is
    // rewritten and not just the new text with its terminator.
    EXPECT_EQ(regs.memory[0xE8 + 14], 0);
    int before = regs.reads;
    EXPECT_EQ(Text(name), "bay 4");
    // A successful write also becomes the cached value, so the get that follows needs no read.
    EXPECT_EQ(regs.reads, before);
    // A failing write keeps the former text.
    regs.failing.insert(0xE8);
    EXPECT_EQ(name.SetString("lost"), TcErrUnplugged);
    // The name block is still failing at this point, so the answer can only come from the cache,
    // which the failed write left alone.
    EXPECT_EQ(Text(name), "bay 4");
}

TEST(InfoGroup, FailingReadsAreAnsweredAndNothingIsKept)
{
    FakeRegisters regs;
    FillInfo(regs, 1);
    BuiltGroup group(regs, TcBuildInfoGroupFrom);
    ASSERT_EQ(group.result, 0u);
    // Set after the build, so the probe and the layout word have already succeeded and only the
    // later gets fail.
    regs.failing = {0xE8, 0xF014, 0x68, 0xF008};
    // A failing name block is answered with its status. The model name stands in only for a name
    // that was read and found empty.
    EXPECT_EQ(Text(group["CameraName"]), "status 8");
    EXPECT_EQ(Text(group["PartVersion"]), "status 8");
    EXPECT_EQ(Text(group["ModelName"]), "status 8");
    uint32_t value = 0;
    EXPECT_EQ(group["UniqueId"].GetUint(value), TcErrUnplugged);
    regs.failing.clear();
    // The failed get cached neither a value nor its error, so the same attribute recovers once the
    // registers answer again.
    EXPECT_EQ(Text(group["CameraName"]), "left door");
    EXPECT_EQ(Text(group["PartVersion"]), "A");
    // The user's name block empty and the model block failing.
    regs.PutText(0xE8, "", 16);
    regs.failing = {0x68};
    // Built directly on the registers because the group's own "CameraName" has cached "left door"
    // by now and would not read the emptied block. The fresh one finds it empty, turns to the
    // model block and passes on that block's failure.
    cTcGigEAttrCameraName fresh(regs);
    EXPECT_EQ(Text(fresh), "status 8");
}
