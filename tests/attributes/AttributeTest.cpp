// What the base and the typed bases answer, the enumeration table, and how
// a change travels to dependents and the feature.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "StatusTesting.h"
#include "TestAttributes.h"

using namespace tctest;

namespace {

// The name is also the key looked up in KindCase::offered, so both must be spelled alike.
struct Operation {
    const char* name;
    std::function<tTcStatus(pTcAttribute&)> call;
};

// Every typed operation, with arguments each test kind accepts.
std::vector<Operation> TypedOperations()
{
    // Static, because the lambdas run after this function has returned; the results are shared by
    // all of them and never read.
    static const char* text;
    static float f, g;
    static uint32_t u, v;
    // 1 lies in the uint's range of 0 to 10 and is the number of the enum's Mono16, and 1.0 lies
    // in the float's 0 to 2. An offered setter therefore has no reason to refuse its value.
    return {
        {"SetString", [](pTcAttribute& a) { return a.SetString("Mono16"); }},
        {"SetFloat", [](pTcAttribute& a) { return a.SetFloat(1.0f); }},
        {"SetUint", [](pTcAttribute& a) { return a.SetUint(1); }},
        {"GetString", [](pTcAttribute& a) { return a.GetString(text); }},
        {"GetFloat", [](pTcAttribute& a) { return a.GetFloat(f); }},
        {"GetUint", [](pTcAttribute& a) { return a.GetUint(u); }},
        {"PeekString", [](pTcAttribute& a) { return a.PeekString(text); }},
        {"PeekFloat", [](pTcAttribute& a) { return a.PeekFloat(f); }},
        {"PeekUint", [](pTcAttribute& a) { return a.PeekUint(u); }},
        {"Run", [](pTcAttribute& a) { return a.Run(); }},
        {"RangeEnum", [](pTcAttribute& a) { return a.RangeEnum(text, u); }},
        {"RangeFloat", [](pTcAttribute& a) { return a.RangeFloat(f, g); }},
        {"RangeUint", [](pTcAttribute& a) { return a.RangeUint(u, v); }},
    };
}

struct KindCase {
    const char* kind;
    // A factory rather than an object: the vector copies its cases from an initializer list, and a
    // unique_ptr cannot be copied.
    std::function<std::unique_ptr<pTcAttribute>()> make;
    uint32_t type;
    std::set<std::string> offered; // everything else falls through to the base
};

std::vector<KindCase> KindCases()
{
    return {
        {"uint",
         [] { return std::make_unique<MemoryUint>(TcFlagRead | TcFlagWrite, 0, 10, 0); },
         TcAttrTypeUint32,
         {"SetUint", "GetUint", "RangeUint"}},
        {"float",
         [] { return std::make_unique<MemoryFloat>(TcFlagRead | TcFlagWrite, 0.0f, 2.0f, 1.0f); },
         TcAttrTypeFloat32,
         {"SetFloat", "GetFloat", "RangeFloat"}},
        {"string",
         [] { return std::make_unique<MemoryString>(TcFlagRead | TcFlagWrite, "text"); },
         TcAttrTypeString,
         {"SetString", "GetString"}},
        {"enum",
         [] {
             return std::make_unique<MemoryEnum>(
                 std::vector<MemoryEnum::Entry>{{0, "Mono8"}, {1, "Mono16"}}, 0);
         },
         TcAttrTypeEnum,
         {"SetString", "SetUint", "GetString", "GetUint", "RangeEnum"}},
        {"command", [] { return std::make_unique<CountingCommand>(); }, TcAttrTypeCommand, {"Run"}},
        {"poly before it settles",
         [] { return std::make_unique<SettlingPoly>(); },
         TcAttrTypeUnknown,
         {}},
    };
}

} // namespace

// Six kinds times thirteen operations give 78 checks. No kind lists a Peek operation, so all three
// must answer WrongType everywhere.
TEST(Attribute, OperationsAKindDoesNotOfferAnswerWrongType)
{
    for (const KindCase& kind : KindCases()) {
        std::unique_ptr<pTcAttribute> attribute = kind.make();
        EXPECT_EQ(attribute->Type(), kind.type) << kind.kind;
        for (const Operation& operation : TypedOperations()) {
            tTcStatus expected =
                kind.offered.count(operation.name) ? tTcStatus::Success : tTcStatus::WrongType;
            EXPECT_EQ(operation.call(*attribute), expected) << kind.kind << " " << operation.name;
        }
    }
}

TEST(Attribute, BaseAnswersOfTheUntypedOperations)
{
    MemoryUint attribute(TcFlagRead, 0, 1, 0, "/Stats");
    EXPECT_TRUE(attribute.IsListed());
    EXPECT_TRUE(attribute.IsAvailable());
    attribute.SetAvailable(false);
    EXPECT_FALSE(attribute.IsAvailable());
    EXPECT_EQ(attribute.TextLength(), 0u);
    // Starts as true, so the false below must come from the call.
    bool invalid = true;
    EXPECT_EQ(attribute.IsInvalid(invalid), 0u);
    EXPECT_FALSE(invalid);
    cTcAttributeMap map(false);
    EXPECT_EQ(attribute.OnOpen(), 0u);
    EXPECT_EQ(attribute.OnLink(map), 0u);
    EXPECT_EQ(attribute.ReloadLimits(), 0u);
    EXPECT_EQ(attribute.Impact(), nullptr);
    EXPECT_STREQ(attribute.Category(), "/Stats");

    MemoryString text(TcFlagRead | TcFlagWrite, "Camera One");
    // Counts the characters without the terminating zero: six, a space and three.
    EXPECT_EQ(text.TextLength(), 10u);
}

// The two lookups are not inverses: 9 gives Mono8, but Mono8 gives 0, its first entry.
TEST(EnumTable, LooksNamesUpExactlyAndValuesByNumber)
{
    cTcEnumTable table;
    // Values need not be contiguous; a shared name answers its first entry.
    for (auto [value, name] : std::vector<std::pair<uint32_t, const char*>>{
             {0, "Mono8"}, {1, "Mono16"}, {5, "Bayer8"}, {9, "Mono8"}})
        ASSERT_EQ(table.Add(value, name), 0u);

    // The value is what the output holds afterwards; 77 is no number in the table and means
    // untouched. Mono is a prefix of a real name and Mono160 extends one, which catches a
    // comparison that stops at the shorter length.
    struct NameCase {
        const char* name;
        tTcStatus expected;
        uint32_t value;
    } names[] = {
        {"Mono16", tTcStatus::Success, 1},   {"Mono8", tTcStatus::Success, 0},
        {"Bayer8", tTcStatus::Success, 5},   {"mono16", tTcStatus::OutOfRange, 77},
        {"Mono", tTcStatus::OutOfRange, 77}, {"Mono160", tTcStatus::OutOfRange, 77},
        {"", tTcStatus::OutOfRange, 77},
    };
    for (const NameCase& c : names) {
        uint32_t value = 77;
        EXPECT_EQ(table.ValueOf(c.name, value), c.expected) << c.name;
        EXPECT_EQ(value, c.value) << c.name;
    }

    // 2 falls in the gap between 1 and 5, so a lookup that used the value as an index would
    // wrongly find Bayer8.
    struct ValueCase {
        uint32_t value;
        tTcStatus expected;
        const char* name;
    } values[] = {
        {5, tTcStatus::Success, "Bayer8"},
        {9, tTcStatus::Success, "Mono8"},
        {2, tTcStatus::OutOfRange, "untouched"},
        {0xFFFFFFFF, tTcStatus::OutOfRange, "untouched"},
    };
    for (const ValueCase& c : values) {
        const char* name = "untouched";
        EXPECT_EQ(table.NameOf(c.value, name), c.expected) << c.value;
        EXPECT_STREQ(name, c.name) << c.value;
    }
}

// The order is that of the entries, not of their values: 2, 0, 7, 1 stay as they are, and the
// repeated Mono8 is kept. The last case is 25 characters long, commas included.
TEST(EnumAttribute, JoinsItsNamesInTableOrderOnce)
{
    struct Case {
        std::vector<MemoryEnum::Entry> entries;
        const char* joined;
    } cases[] = {
        {{}, ""},
        {{{3, "Off"}}, "Off"},
        {{{2, "Mono8"}, {0, "Mono16"}, {7, "Bayer8"}, {1, "Mono8"}}, "Mono8,Mono16,Bayer8,Mono8"},
    };
    for (const Case& c : cases) {
        MemoryEnum attribute(c.entries, 0);
        const char* text = nullptr;
        // Starts at 99, so the empty table has to write a length of 0.
        uint32_t length = 99;
        ASSERT_EQ(attribute.RangeEnum(text, length), 0u) << c.joined;
        EXPECT_STREQ(text, c.joined);
        EXPECT_EQ(length, strlen(c.joined));
        // Pointers are compared, not text, to show that the second call returns the string built
        // by the first. The attribute owns it; the caller frees nothing.
        const char* again = nullptr;
        ASSERT_EQ(attribute.RangeEnum(again, length), 0u);
        EXPECT_EQ(again, text) << "kept, not built again";
    }
}

// Unknown, Command and String have no range of their own, so for them all three calls are refused.
TEST(PolyAttribute, EachRangeAnswersOnlyForItsSettledType)
{
    for (uint32_t type : {TcAttrTypeUnknown, TcAttrTypeCommand, TcAttrTypeString, TcAttrTypeEnum,
                          TcAttrTypeUint32, TcAttrTypeFloat32}) {
        SettlingPoly attribute;
        attribute.SettleAs(type);
        EXPECT_EQ(attribute.Type(), type);

        const char* joined = nullptr;
        uint32_t length = 0, low = 0, high = 0;
        float lowFloat = 0, highFloat = 0;
        // All three are called before anything is checked, so a refused call that still wrote to
        // its outputs shows up against the zeros and the null they start with.
        tTcStatus enumRange = attribute.RangeEnum(joined, length);
        tTcStatus uintRange = attribute.RangeUint(low, high);
        tTcStatus floatRange = attribute.RangeFloat(lowFloat, highFloat);
        EXPECT_EQ(enumRange, type == TcAttrTypeEnum ? tTcStatus::Success : tTcStatus::WrongType)
            << type;
        EXPECT_EQ(uintRange, type == TcAttrTypeUint32 ? tTcStatus::Success : tTcStatus::WrongType)
            << type;
        EXPECT_EQ(floatRange, type == TcAttrTypeFloat32 ? tTcStatus::Success : tTcStatus::WrongType)
            << type;
        // A refused range writes nothing.
        EXPECT_STREQ(joined ? joined : "none", enumRange.Ok() ? "Seven,Nine" : "none");
        EXPECT_EQ(std::make_pair(low, high),
                  uintRange.Ok() ? std::make_pair(2u, 20u) : std::make_pair(0u, 0u));
        EXPECT_EQ(std::make_pair(lowFloat, highFloat),
                  floatRange.Ok() ? std::make_pair(0.5f, 1.5f) : std::make_pair(0.0f, 0.0f));
    }
}

// Trigger is linked before Gain, the reverse of their declaration and of the alphabet, so the
// journal can only match if link order is used.
TEST(ChangePropagation, DependentsInLinkOrderThenTheFeature)
{
    tJournal journal;
    Probe exposure("Exposure", journal), gain("Gain", journal), trigger("Trigger", journal);
    JournalFeature feature(journal);
    ASSERT_EQ(feature.AddAttribute("ExposureMode", exposure), 0u);
    // The tag comes back with the notice, 7 here; the link below leaves it out and gets 0.
    ASSERT_EQ(exposure.AddDependent(trigger, 7), 0u);
    ASSERT_EQ(exposure.AddDependent(gain), 0u);

    exposure.Write();
    EXPECT_EQ(journal, (tJournal{"Changed Trigger tag 7 by Exposure",
                                 "Changed Gain tag 0 by Exposure", "Feature heard Exposure"}));

    // Links are one-way, and an attribute without a feature tells only its
    // dependents.
    journal.clear();
    // Gain is told by Exposure but has neither dependents nor a feature of its own, so its write
    // reaches nobody.
    gain.Write();
    EXPECT_TRUE(journal.empty());
    // The two links now form a ring. The single entry shows that a probe told of a change does not
    // pass it on, neither to Gain nor to its feature.
    ASSERT_EQ(gain.AddDependent(exposure), 0u);
    gain.Write();
    EXPECT_EQ(journal, (tJournal{"Changed Exposure tag 0 by Gain"}));
}
