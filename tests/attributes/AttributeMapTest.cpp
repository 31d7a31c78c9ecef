// The attribute and feature maps: order, hiding, ownership, duplicates and
// the end of an iteration.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StatusTesting.h"
#include "TestAttributes.h"
#include "TestCamera.h"
#include "attributes/FeatureMap.h"

using namespace tctest;

namespace {

// Tells its test when it is destroyed.
class Mortal : public MemoryUint {
public:
    // The flag is only ever set to true, by the destructor, so a test starts it at false and reads
    // false as still alive.
    explicit Mortal(bool& destroyedFlag) : MemoryUint(TcFlagRead, 0, 1, 0), destroyed(destroyedFlag)
    {
    }
    ~Mortal() override { destroyed = true; }
    bool& destroyed;
};

// Features are deleted through a base pointer; the override shows that the base destructor is
// virtual, so the flag is set that way too.
class MortalFeature : public pTcFeature {
public:
    explicit MortalFeature(bool& destroyedFlag) : destroyed(destroyedFlag) {}
    ~MortalFeature() override { destroyed = true; }
    bool& destroyed;
};

// First places the cursor and Next moves it on. Any status that is not Ok ends the loop, so an
// empty map gives an empty vector, and a failure would look the same as the end. The names are
// copied, because Next clears cursor.name when it runs out.
std::vector<std::string> Listing(const cTcAttributeMap& map)
{
    std::vector<std::string> names;
    sTcAttributeCursor cursor;
    for (tTcStatus more = map.First(cursor); more.Ok(); more = map.Next(cursor))
        names.push_back(cursor.name);
    return names;
}

} // namespace

TEST(AttributeMap, ListsInAscendingByteOrder)
{
    cTcAttributeMap map(true);
    // Inserted out of order, so a list in insertion order would fail. The hex escape stops at t,
    // which is no hex digit, so the name is C3 A9 followed by tat. Compared as signed char, C3
    // would be -61 and sort first instead of last.
    for (const char* name : {"acq", "Width", "\xC3\xA9tat", "AcquisitionMode", "GainAuto", "zeta",
                             "AcqEndTriggerDelay", "Gain", "Acq"})
        ASSERT_EQ(AddTo<MemoryUint>(map, name, TcFlagRead, 0u, 1u, 0u), 0u) << name;

    // Upper case before lower case, a prefix before what extends it, bytes
    // above 0x7F last.
    std::vector<std::string> expected = {
        "Acq",  "AcqEndTriggerDelay", "AcquisitionMode", "Gain", "GainAuto", "Width", "acq",
        "zeta", "\xC3\xA9tat",
    };
    EXPECT_EQ(Listing(map), expected);
    EXPECT_EQ(map.Count(), 9u);
}

// An empty map, a cursor that never started and a finished walk all answer Malformed, so a caller
// needs one test to stop.
TEST(AttributeMap, IterationEndsWithMalformedAndAClearedCursor)
{
    cTcAttributeMap map(true);
    sTcAttributeCursor cursor;
    EXPECT_EQ(map.First(cursor), tTcStatus::Malformed); // empty
    EXPECT_EQ(map.Next(cursor), tTcStatus::Malformed);  // never started

    ASSERT_EQ(AddTo<MemoryUint>(map, "Only", TcFlagRead, 0u, 1u, 0u), 0u);
    ASSERT_EQ(map.First(cursor), 0u);
    EXPECT_STREQ(cursor.name, "Only");
    EXPECT_EQ(cursor.attribute, map.Find("Only"));
    EXPECT_EQ(map.Next(cursor), tTcStatus::Malformed);
    // Both fields are cleared at the end, so the cursor no longer points at the last attribute.
    EXPECT_EQ(cursor.name, nullptr);
    EXPECT_EQ(cursor.attribute, nullptr);
    EXPECT_EQ(map.Next(cursor), tTcStatus::Malformed); // and stays ended
}

TEST(AttributeMap, ListedOnlyHidesUnlistedAttributesFromEveryLookup)
{
    tJournal journal;
    cTcAttributeMap map(true);
    auto hidden = std::make_unique<Probe>("Hidden", journal);
    // Set before the move, which leaves the local pointer null.
    hidden->listed = false;
    ASSERT_EQ(map.Adopt("Hidden", std::move(hidden)), 0u);
    ASSERT_EQ(map.Adopt("Shown", std::make_unique<Probe>("Shown", journal)), 0u);

    // Until the flag is set, every attribute counts.
    EXPECT_EQ(map.Count(), 2u);
    EXPECT_TRUE(map.Exists("Hidden"));
    EXPECT_EQ(Listing(map), (std::vector<std::string>{"Hidden", "Shown"}));

    // Nothing is removed from the map: Count drops from 2 to 1, while ForEach below still visits
    // both.
    map.SetListedOnly();
    EXPECT_EQ(map.Count(), 1u);
    EXPECT_FALSE(map.Exists("Hidden"));
    EXPECT_EQ(map.Find("Hidden"), nullptr);
    EXPECT_EQ(Listing(map), (std::vector<std::string>{"Shown"}));
    // The camera's walks still reach it.
    int walked = 0;
    map.ForEach([&](pTcAttribute&) { ++walked; });
    EXPECT_EQ(walked, 2);
}

TEST(AttributeMap, OwningMapNamesAndDestroysItsAttributesAnIndexDoesNeither)
{
    bool ownedGone = false, indexedGone = false;
    // Comes from new, since the owning map deletes it; the other one lives on the stack, where a
    // delete by the index would be undefined behaviour.
    Mortal* owned = new Mortal(ownedGone);
    Mortal indexed(indexedGone);
    std::string name = "Width";
    {
        // The inner scope ends both maps before the flags are read.
        cTcAttributeMap owning(true), index(false);
        ASSERT_EQ(owning.Add(name.c_str(), owned), 0u);
        ASSERT_EQ(index.Add(name.c_str(), &indexed), 0u);
        name = "Changed"; // the maps keep their own copies of the keys
        EXPECT_STREQ(owned->Name(), "Width");
        EXPECT_EQ(indexed.Name(), nullptr);
        EXPECT_EQ(index.Find("Width"), &indexed);
    }
    EXPECT_TRUE(ownedGone);
    EXPECT_FALSE(indexedGone);
}

TEST(AttributeMap, DuplicateNameIsAlreadyExistsAndKeepsTheFirst)
{
    cTcAttributeMap map(true);
    bool firstGone = false, secondGone = false, adoptedGone = false;
    auto first = std::make_unique<Mortal>(firstGone);
    // Taken before the move, to check later that Find still returns this object.
    Mortal* kept = first.get();
    ASSERT_EQ(map.Adopt("Width", std::move(first)), 0u);

    auto second = std::make_unique<Mortal>(secondGone);
    // The unique_ptr still owns the object here; had the map taken it as well, it would be deleted
    // twice.
    EXPECT_EQ(map.Add("Width", second.get()), tTcStatus::AlreadyExists);
    EXPECT_FALSE(secondGone); // still the caller's
    EXPECT_EQ(map.Adopt("Width", std::make_unique<Mortal>(adoptedGone)), tTcStatus::AlreadyExists);
    EXPECT_TRUE(adoptedGone); // a builder's attribute dies with its failure
    EXPECT_EQ(map.Find("Width"), kept);
    EXPECT_EQ(map.Count(), 1u);
}

TEST(FeatureMap, OwnsItsFeaturesNamesThemAndRefusesDuplicates)
{
    bool exposureGone = false, duplicateGone = false;
    {
        // Ends before the last check, so exposureGone turns true through the map's destruction.
        cTcFeatureMap features;
        ASSERT_EQ(features.Add("/Controls/Exposure", std::make_unique<MortalFeature>(exposureGone)),
                  0u);
        EXPECT_EQ(
            features.Add("/Controls/Exposure", std::make_unique<MortalFeature>(duplicateGone)),
            tTcStatus::AlreadyExists);
        EXPECT_TRUE(duplicateGone);
        pTcFeature* exposure = features.Find("/Controls/Exposure");
        ASSERT_NE(exposure, nullptr);
        EXPECT_STREQ(exposure->Name(), "/Controls/Exposure");
        EXPECT_TRUE(features.Exists("/Controls/Exposure"));
        EXPECT_FALSE(features.Exists("/Controls/Gain"));
        EXPECT_FALSE(exposureGone);
    }
    EXPECT_TRUE(exposureGone);
}

TEST(Feature, IndexesItsAttributesAndObservesThem)
{
    tJournal journal;
    JournalFeature feature(journal);
    MemoryUint value(TcFlagRead | TcFlagWrite, 0, 10, 0);
    ASSERT_EQ(feature.AddAttribute("ExposureValue", value), 0u);
    EXPECT_EQ(feature.AddAttribute("ExposureValue", value), tTcStatus::AlreadyExists);
    EXPECT_EQ(value.Observer(), &feature);
    EXPECT_EQ(value.Name(), nullptr); // the camera's map names it, not the index

    pTcAttribute* found = nullptr;
    EXPECT_EQ(feature.FindAttribute("ExposureValue", found), 0u);
    EXPECT_EQ(found, &value);
    // Reset first, as found still holds the address from the successful lookup and the last check
    // is that a failed one writes nothing.
    found = nullptr;
    EXPECT_EQ(feature.FindAttribute("ExposureMode", found), tTcStatus::NotFound);
    EXPECT_EQ(found, nullptr);
}
