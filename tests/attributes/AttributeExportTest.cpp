// The attribute exports on a camera with a small catalogue: the order of
// the checks before an attribute is reached, and what each export makes of
// the answer.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "StatusTesting.h"
#include "TestAttributes.h"
#include "TestCamera.h"
#include "tessra.h"

using namespace tctest;

namespace {

// The names in the order Build adds the entries, joined by commas: 5 + 1 + 6 + 1 + 6 = 19, without
// the terminator.
const char* const kPixelFormats = "Mono8,Mono16,Bayer8"; // 19 characters

// Gives each test its own initialised library and an open, registered camera whose catalogue Build
// fills. The tests then go through the C exports with the handle, and use the camera member to
// drop and restore the connection.
class AttributeExports : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(TcInitializeNoDiscovery(), TcErrNone);
        // The builder has to be in place before the calls below, which lead to Build.
        camera.groups = [this](cTcAttributeMap& map, cTcFeatureMap&) { return Build(map); };
        // A fatal failure in SetUp skips the test body, so no test runs with a null handle.
        ASSERT_EQ(camera.OpenLocked(TcAccessMaster), 0u);
        handle = camera.Register();
        ASSERT_NE(handle, nullptr);
    }
    // Runs while the camera member still exists, because fixture members are destroyed after
    // TearDown.
    void TearDown() override { TcUnInitialize(); }

    // Fills the catalogue with one attribute for each situation the tests need: every value type,
    // a command, an unavailable attribute and three answers to the validity check.
    tTcStatus Build(cTcAttributeMap& map)
    {
        constexpr uint32_t rw = TcFlagRead | TcFlagWrite;
        // All additions run before the first check, so a failure does not stop the later ones. The
        // names are out of alphabetical order, which gives the list test something to prove.
        // Bayer8 has value 5 at position 2, so a mix-up of value and position shows.
        tTcStatus results[] = {
            AddTo<MemoryUint>(map, "Width", rw, 16u, 4096u, 640u, "/ImageFormat/ROI",
                              "/ImageFormat,/ImageMode"),
            AddTo<MemoryEnum>(
                map, "PixelFormat",
                std::vector<MemoryEnum::Entry>{{0, "Mono8"}, {1, "Mono16"}, {5, "Bayer8"}}, 1u,
                "/ImageFormat,/ImageMode,/GigE/StreamHold"),
            AddTo<MemoryString>(map, "DeviceName", TcFlagRead | TcFlagConst, "Camera One"),
            AddTo<MemoryFloat>(map, "Gamma", rw, 0.5f, 2.0f, 1.0f),
            map.Adopt("AcquisitionStart", MakeCommand()),
            map.Adopt("StrobeDelay", MakeUnavailable()),
            map.Adopt("Stale", MakeProbe("Stale", false, tTcStatus::Success)),
            map.Adopt("Unsure", MakeProbe("Unsure", false, tTcStatus::NoMemory)),
            map.Adopt("Fresh", MakeProbe("Fresh", true, tTcStatus::Success)),
        };
        // Reports the first failure in the order of the additions.
        for (tTcStatus result : results)
            if (result.Failed())
                return result;
        return tTcStatus::Success;
    }

    // Keeps a plain pointer to the command before ownership passes on, so that a test can read its
    // run count.
    std::unique_ptr<pTcAttribute> MakeCommand()
    {
        auto made = std::make_unique<CountingCommand>();
        command = made.get();
        return made;
    }
    // An attribute that is in the catalogue but answers as unavailable, for telling "not there"
    // from "not usable now".
    static std::unique_ptr<pTcAttribute> MakeUnavailable()
    {
        auto made = std::make_unique<MemoryUint>(TcFlagRead | TcFlagWrite, 0u, 10u, 0u);
        made->SetAvailable(false);
        return made;
    }
    // The answer is the status of the validity check itself, separate from its verdict: Stale is
    // checked successfully and found invalid, while for Unsure the check fails with NoMemory.
    std::unique_ptr<pTcAttribute> MakeProbe(const char* label, bool valid, tTcStatus answer)
    {
        auto made = std::make_unique<Probe>(label, journal);
        made->invalid = !valid;
        made->invalidAnswer = answer;
        return made;
    }

    // Declared before the camera and so destroyed after it, since the probes in the catalogue are
    // made with this journal.
    tJournal journal;
    // Not owned, and null until Build has run.
    CountingCommand* command = nullptr;
    TestCamera camera;
    hTcCamera handle = nullptr;
};

// Every export that names an attribute, with whether it needs the camera
// connected and what it answers for an unavailable attribute.
struct NamedCall {
    const char* call;
    // False for the four getters, which still reach the attribute while the camera is lost.
    bool needsLink;
    // TcErrNone for TcAttrInfo alone, which describes an attribute even while it is unavailable.
    eTcError unavailable;
    // Makes the call with its other arguments filled in, so that handle and name alone decide the
    // answer.
    std::function<eTcError(hTcCamera, const char*)> run;
};

// The table that lets one loop put the same questions to every export taking a name, apart from
// TcAttrExists, which has its own test.
std::vector<NamedCall> NamedCalls()
{
    // Static because the lambdas run after this function has returned, and because a lambda can
    // use statics without capturing them. The outputs are shared between calls and their contents
    // are not checked.
    static uint32_t u, v;
    static float f, g;
    static char text[64];
    static sTcAttrInfo info;
    return {
        {"TcAttrInfo", true, TcErrNone,
         [](hTcCamera c, const char* n) { return TcAttrInfo(c, n, &info); }},
        {"TcAttrIsAvailable", true, TcErrUnavailable,
         [](hTcCamera c, const char* n) { return TcAttrIsAvailable(c, n); }},
        {"TcAttrIsValid", true, TcErrUnavailable,
         [](hTcCamera c, const char* n) { return TcAttrIsValid(c, n); }},
        {"TcAttrRangeEnum", true, TcErrUnavailable,
         [](hTcCamera c, const char* n) { return TcAttrRangeEnum(c, n, text, 64, &u); }},
        {"TcAttrRangeUint32", true, TcErrUnavailable,
         [](hTcCamera c, const char* n) { return TcAttrRangeUint32(c, n, &u, &v); }},
        {"TcAttrRangeFloat32", true, TcErrUnavailable,
         [](hTcCamera c, const char* n) { return TcAttrRangeFloat32(c, n, &f, &g); }},
        {"TcCommandRun", true, TcErrUnavailable,
         [](hTcCamera c, const char* n) { return TcCommandRun(c, n); }},
        {"TcAttrStringSet", true, TcErrUnavailable,
         [](hTcCamera c, const char* n) { return TcAttrStringSet(c, n, "x"); }},
        {"TcAttrEnumSet", true, TcErrUnavailable,
         [](hTcCamera c, const char* n) { return TcAttrEnumSet(c, n, "x"); }},
        {"TcAttrUint32Set", true, TcErrUnavailable,
         [](hTcCamera c, const char* n) { return TcAttrUint32Set(c, n, 1); }},
        {"TcAttrFloat32Set", true, TcErrUnavailable,
         [](hTcCamera c, const char* n) { return TcAttrFloat32Set(c, n, 1.0f); }},
        {"TcAttrStringGet", false, TcErrUnavailable,
         [](hTcCamera c, const char* n) { return TcAttrStringGet(c, n, text, 64, &u); }},
        {"TcAttrEnumGet", false, TcErrUnavailable,
         [](hTcCamera c, const char* n) { return TcAttrEnumGet(c, n, text, 64, &u); }},
        {"TcAttrUint32Get", false, TcErrUnavailable,
         [](hTcCamera c, const char* n) { return TcAttrUint32Get(c, n, &u); }},
        {"TcAttrFloat32Get", false, TcErrUnavailable,
         [](hTcCamera c, const char* n) { return TcAttrFloat32Get(c, n, &f); }},
    };
}

} // namespace

// Asks for an unknown and an unavailable name, first connected and then lost, so that the answer
// shows which check came first.
TEST_F(AttributeExports, ConnectionComesFirstThenTheNameThenAvailability)
{
    for (const NamedCall& c : NamedCalls()) {
        EXPECT_EQ(c.run(handle, "Nothing"), TcErrNotFound) << c.call;
        // StrobeDelay is an unsigned integer, yet the string, enum, float and command calls also
        // expect TcErrUnavailable: availability is checked before type.
        EXPECT_EQ(c.run(handle, "StrobeDelay"), c.unavailable) << c.call;
    }
    camera.OnLost();
    for (const NamedCall& c : NamedCalls()) {
        // Getters may still be answered from a cache: they reach the lookup.
        EXPECT_EQ(c.run(handle, "Nothing"), c.needsLink ? TcErrUnplugged : TcErrNotFound) << c.call;
        // Setters and the other calls that need the link stop at the connection, before the name
        // is looked up, so both names give TcErrUnplugged.
        EXPECT_EQ(c.run(handle, "StrobeDelay"), c.needsLink ? TcErrUnplugged : TcErrUnavailable)
            << c.call;
    }
    uint32_t width = 0;
    // The getter not only reaches the attribute while the camera is lost but also delivers its
    // value, the 640 set in Build.
    EXPECT_EQ(TcAttrUint32Get(handle, "Width", &width), TcErrNone);
    EXPECT_EQ(width, 640u);
    camera.OnBack();
    // The same handle works again once the camera is back; no new open or registration is needed.
    EXPECT_EQ(TcAttrUint32Set(handle, "Width", 800), TcErrNone);
}

// The outputs start with known values, and a lambda returns TcErrInternalFault if one has changed.
// The single comparison at the end thus covers both the error code and the untouched outputs.
TEST_F(AttributeExports, OperationsOfAnotherTypeAnswerWrongTypeAndWriteNothing)
{
    // DeviceName is read-only, yet setting it as a number expects TcErrWrongType and not
    // TcErrForbidden, so the type is judged before write access.
    struct Case {
        const char* call;
        const char* name;
        std::function<eTcError(hTcCamera, const char*)> run;
    } cases[] = {
        {"TcAttrFloat32Set", "AcquisitionStart",
         [](hTcCamera c, const char* n) { return TcAttrFloat32Set(c, n, 1.0f); }},
        {"TcAttrUint32Set", "DeviceName",
         [](hTcCamera c, const char* n) { return TcAttrUint32Set(c, n, 1); }},
        {"TcAttrStringSet", "Width",
         [](hTcCamera c, const char* n) { return TcAttrStringSet(c, n, "1"); }},
        {"TcCommandRun", "Width", [](hTcCamera c, const char* n) { return TcCommandRun(c, n); }},
        {"TcAttrRangeEnum", "Width",
         [](hTcCamera c, const char* n) {
             // Eight bytes hold "same" with its terminator, and the whole buffer is offered to the
             // call.
             char text[8] = "same";
             eTcError result = TcAttrRangeEnum(c, n, text, 8, nullptr);
             return std::strcmp(text, "same") == 0 ? result : TcErrInternalFault;
         }},
        {"TcAttrRangeUint32", "Gamma",
         [](hTcCamera c, const char* n) {
             // Values unlike each other and unlike any limit in the catalogue, so a write to
             // either output shows.
             uint32_t min = 3, max = 4;
             eTcError result = TcAttrRangeUint32(c, n, &min, &max);
             return min == 3 && max == 4 ? result : TcErrInternalFault;
         }},
        {"TcAttrRangeFloat32", "PixelFormat",
         [](hTcCamera c, const char* n) {
             float min = 3, max = 4;
             eTcError result = TcAttrRangeFloat32(c, n, &min, &max);
             return min == 3 && max == 4 ? result : TcErrInternalFault;
         }},
        {"TcAttrEnumGet", "AcquisitionStart",
         [](hTcCamera c, const char* n) {
             char text[8] = "same";
             // The size output must stay untouched as well, not just the text.
             uint32_t size = 99;
             eTcError result = TcAttrEnumGet(c, n, text, 8, &size);
             return std::strcmp(text, "same") == 0 && size == 99 ? result : TcErrInternalFault;
         }},
        {"TcAttrUint32Get", "DeviceName",
         [](hTcCamera c, const char* n) {
             uint32_t value = 5;
             eTcError result = TcAttrUint32Get(c, n, &value);
             return value == 5 ? result : TcErrInternalFault;
         }},
        {"TcAttrFloat32Get", "Width",
         [](hTcCamera c, const char* n) {
             // 7.5 is exact in binary floating point, so comparing with == is sound here.
             float value = 7.5f;
             eTcError result = TcAttrFloat32Get(c, n, &value);
             return value == 7.5f ? result : TcErrInternalFault;
         }},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.run(handle, c.name), TcErrWrongType) << c.call << " on " << c.name;
}

// Here the type fits, and each kind of attribute decides for itself; the export must pass its
// answer on as it is.
TEST_F(AttributeExports, TheKindsOwnAnswersComeBackUnchanged)
{
    uint32_t value = 0;
    // An enum can also be read and set as a number. Build starts it with 1, the value of Mono16.
    EXPECT_EQ(TcAttrUint32Get(handle, "PixelFormat", &value), TcErrNone);
    EXPECT_EQ(value, 1u);                                                  // the entry's value
    EXPECT_EQ(TcAttrUint32Set(handle, "PixelFormat", 3), TcErrOutOfRange); // no such entry
    // Entry names are matched by case, so the lower-case spelling is refused.
    EXPECT_EQ(TcAttrEnumSet(handle, "PixelFormat", "bayer8"), TcErrOutOfRange);
    EXPECT_EQ(TcAttrEnumSet(handle, "PixelFormat", "Bayer8"), TcErrNone);
    char text[16];
    // The size output is optional; null is accepted.
    EXPECT_EQ(TcAttrEnumGet(handle, "PixelFormat", text, sizeof text, nullptr), TcErrNone);
    EXPECT_STREQ(text, "Bayer8");
    EXPECT_EQ(TcAttrUint32Get(handle, "PixelFormat", &value), TcErrNone);
    // 5 is the value of Bayer8 and not its position 2, and it shows that the set by name took
    // effect for the read by number.
    EXPECT_EQ(value, 5u);

    // Just a range error: 8 is below the minimum of 16, while the type and the write flag fit.
    EXPECT_EQ(TcAttrUint32Set(handle, "Width", 8), TcErrOutOfRange);
    // The type fits this time, so the missing write flag decides.
    EXPECT_EQ(TcAttrStringSet(handle, "DeviceName", "Renamed"), TcErrForbidden);
    uint32_t min = 0, max = 0;
    EXPECT_EQ(TcAttrRangeUint32(handle, "Width", &min, &max), TcErrNone);
    EXPECT_EQ(std::make_pair(min, max), std::make_pair(16u, 4096u));
    EXPECT_EQ(TcCommandRun(handle, "AcquisitionStart"), TcErrNone);
    // The export must reach the command exactly once.
    EXPECT_EQ(command->runs, 1);
}

TEST_F(AttributeExports, ListAnswersTheSameArrayInAscendingOrder)
{
    const char* const* list = nullptr;
    uint32_t length = 0;
    ASSERT_EQ(TcAttrList(handle, &list, &length), TcErrNone);
    // Copies the names into strings, so the comparison below works on their text and not on
    // pointers.
    std::vector<std::string> names(list, list + length);
    // Sorted by name, whatever order Build used, with StrobeDelay included although it is
    // unavailable.
    EXPECT_EQ(names,
              (std::vector<std::string>{"AcquisitionStart", "DeviceName", "Fresh", "Gamma",
                                        "PixelFormat", "Stale", "StrobeDelay", "Unsure", "Width"}));
    const char* const* again = nullptr;
    uint32_t lengthAgain = 0;
    ASSERT_EQ(TcAttrList(handle, &again, &lengthAgain), TcErrNone);
    // Pointer equality: the second call must hand out the same array, not an equal new one.
    EXPECT_EQ(again, list);
    EXPECT_EQ(lengthAgain, length);

    camera.OnLost();
    // The list needs the connection even though it has been handed out before.
    EXPECT_EQ(TcAttrList(handle, &again, &lengthAgain), TcErrUnplugged);
}

// While the camera is lost the catalogue is not consulted and every name is confirmed, so
// TcErrNone proves existence only on a connected camera.
TEST_F(AttributeExports, ExistsAsksTheCatalogueOnlyWhileConnected)
{
    EXPECT_EQ(TcAttrExists(handle, "Width"), TcErrNone);
    EXPECT_EQ(TcAttrExists(handle, "StrobeDelay"), TcErrNone); // unavailable still exists
    // Attribute names, too, are matched by case.
    EXPECT_EQ(TcAttrExists(handle, "width"), TcErrNotFound);
    camera.OnLost();
    for (const char* name : {"Width", "width", "NoSuchAttribute"})
        EXPECT_EQ(TcAttrExists(handle, name), TcErrNone) << name;
}

// Tries the two sizes on either side of the limit: 19 bytes hold the text but not its terminator,
// and 20 hold both.
TEST_F(AttributeExports, RangeEnumNeedsRoomForTheTerminator)
{
    const uint32_t length = static_cast<uint32_t>(std::strlen(kPixelFormats));
    char buffer[32];
    // Filled with a character that occurs in no name, so that a partial write shows, and a missing
    // terminator too.
    std::memset(buffer, '#', sizeof buffer);
    uint32_t size = 0;
    // The buffer really has 32 bytes; only the size passed is too small. The call still reports
    // the 19 characters, so a caller can add one and try again.
    EXPECT_EQ(TcAttrRangeEnum(handle, "PixelFormat", buffer, length, &size), TcErrBadParameter);
    EXPECT_EQ(size, length);
    EXPECT_EQ(buffer[0], '#');
    EXPECT_EQ(TcAttrRangeEnum(handle, "PixelFormat", buffer, length + 1, nullptr), TcErrNone);
    EXPECT_STREQ(buffer, kPixelFormats);
}

// Checks one attribute with an impact and one without.
TEST_F(AttributeExports, InfoCopiesTheFourFieldsAndANullImpact)
{
    sTcAttrInfo info{};
    ASSERT_EQ(TcAttrInfo(handle, "Width", &info), TcErrNone);
    EXPECT_EQ(info.type, TcAttrTypeUint32);
    EXPECT_EQ(info.flags, uint32_t{TcFlagRead | TcFlagWrite});
    EXPECT_STREQ(info.category, "/ImageFormat/ROI");
    EXPECT_STREQ(info.impact, "/ImageFormat,/ImageMode");

    // Reuses the struct on purpose of the last check: impact still points to the text from Width,
    // so the call must overwrite it with null and not merely leave it alone.
    ASSERT_EQ(TcAttrInfo(handle, "DeviceName", &info), TcErrNone);
    EXPECT_EQ(info.type, TcAttrTypeString);
    EXPECT_EQ(info.flags, uint32_t{TcFlagRead | TcFlagConst});
    // Build names no category for DeviceName, so this one comes from the attribute class.
    EXPECT_STREQ(info.category, "/Info");
    EXPECT_EQ(info.impact, nullptr);
}

// The verdict and the check's own status are told apart: an invalid value gives TcErrOutOfRange
// only if the check itself succeeded, and otherwise the failure is reported, here NoMemory as
// TcErrResources.
TEST_F(AttributeExports, IsValidAnswersOutOfRangeForAnInvalidValueAndFoldsFailures)
{
    struct Case {
        const char* name;
        eTcError expected;
    } cases[] = {
        {"Fresh", TcErrNone},
        {"Stale", TcErrOutOfRange},
        {"Unsure", TcErrResources}, // the attribute's own failure, folded
    };
    for (const Case& c : cases)
        EXPECT_EQ(TcAttrIsValid(handle, c.name), c.expected) << c.name;
}
