// The catalogue a camera builds after its open: the two walks, monitor
// access, failures, and the walks that follow events and a return.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "StatusTesting.h"
#include "TestAttributes.h"
#include "TestCamera.h"

using namespace tctest;

namespace {

class Catalogue : public ::testing::Test {
protected:
    // Three probes, added out of order (the walks go in name order), then
    // adjust, then the groups' answer.
    TestCamera::tGroups Groups()
    {
        // Runs inside the open, not here, so it uses the fixture's adjust and groupsAnswer as they
        // are at that time.
        return [this](cTcAttributeMap& map, cTcFeatureMap&) {
            for (const char* name : {"Beta", "Alpha", "Gamma"}) {
                auto probe = std::make_unique<Probe>(name, journal);
                // Keyed by first letter, so the names must differ there. Each open overwrites the
                // pointers, which stay good only as long as the camera that owns the probes.
                probes[name[0]] = probe.get();
                if (tTcStatus added = map.Adopt(name, std::move(probe)); added.Failed())
                    return added;
            }
            // After all three are adopted, so a test can reach any of them before the walks.
            if (adjust)
                adjust(probes);
            return groupsAnswer;
        };
    }

    tTcStatus Open(TestCamera& target, uint32_t access)
    {
        target.groups = Groups();
        return target.OpenLocked(access);
    }

    bool Exists(const char* name)
    {
        return camera.Locked([&](pTcCamera& held) { return held.AttrExists(name); });
    }

    tJournal journal;
    std::map<char, Probe*> probes;
    std::function<void(std::map<char, Probe*>&)> adjust;
    // Default-constructed it counts as success, as the opens that leave it alone show.
    tTcStatus groupsAnswer;
    // Declared last and so destroyed first, while the journal its probes were given still exists.
    TestCamera camera;
};

// The second walk starts only when the first has ended, so the two are not interleaved per
// attribute.
const tJournal kBothWalks = {"OnOpen Alpha", "OnOpen Beta", "OnOpen Gamma",
                             "OnLink Alpha", "OnLink Beta", "OnLink Gamma"};

} // namespace

TEST_F(Catalogue, OpenWalksEveryAttributeTwiceAndMonitorAccessDisablesCaches)
{
    // Monitor wins when both bits are given: the last case still disables the caches, after both
    // walks.
    struct Case {
        uint32_t access;
        bool cachesDisabled;
    } cases[] = {{TcAccessMaster, false},
                 {0, false},
                 {TcAccessMonitor, true},
                 {TcAccessMonitor | TcAccessMaster, true}};
    for (const Case& c : cases) {
        TestCamera opened;
        journal.clear();
        ASSERT_EQ(Open(opened, c.access), 0u) << c.access;
        tJournal expected = kBothWalks;
        if (c.cachesDisabled)
            expected.insert(expected.end(),
                            {"DisableCache Alpha", "DisableCache Beta", "DisableCache Gamma"});
        EXPECT_EQ(journal, expected) << c.access;
    }
}

TEST_F(Catalogue, AccessWithoutCatalogueBuildsNothing)
{
    // All three values have bit 0x08 set, alone or with 0x10 or 0x02. The open succeeds without
    // calling Groups.
    for (uint32_t access : {0x08u, 0x18u, 0x0Au}) {
        TestCamera opened;
        EXPECT_EQ(Open(opened, access), 0u) << access;
        EXPECT_FALSE(opened.groupsBuilt) << access;
    }
    EXPECT_TRUE(journal.empty());
}

// The probes are already adopted when the failure is returned, yet neither a walk nor the
// DisableCache pass of a monitor open touches them.
TEST_F(Catalogue, AFailingGroupStopsTheBuildBeforeAnyWalk)
{
    groupsAnswer = tTcStatus::AlreadyExists;
    EXPECT_EQ(Open(camera, TcAccessMonitor), tTcStatus::AlreadyExists);
    EXPECT_TRUE(journal.empty());
}

TEST_F(Catalogue, AFailingWalkStopsThereAndFailsTheOpen)
{
    // Both walks run; the first failure is the open's answer.
    struct Case {
        const char* walk;
        // A pointer to member names the answer to spoil, so one loop serves both walks.
        tTcStatus Probe::*answer;
        tJournal expected;
    } cases[] = {
        {"OnOpen",
         &Probe::openAnswer,
         {"OnOpen Alpha", "OnOpen Beta", "OnLink Alpha", "OnLink Beta", "OnLink Gamma"}},
        {"OnLink",
         &Probe::linkAnswer,
         {"OnOpen Alpha", "OnOpen Beta", "OnOpen Gamma", "OnLink Alpha", "OnLink Beta"}},
    };
    for (const Case& c : cases) {
        // Only Beta fails. When its OnOpen does, Gamma is not opened, but the link walk still
        // visits all three if linking succeeds; when its OnLink does, Gamma is not linked.
        adjust = [&](std::map<char, Probe*>& built) {
            built['B']->*c.answer = tTcStatus::OutOfRange;
        };
        TestCamera opened;
        journal.clear();
        EXPECT_EQ(Open(opened, TcAccessMaster), tTcStatus::OutOfRange) << c.walk;
        EXPECT_EQ(journal, c.expected) << c.walk;
    }
}

TEST_F(Catalogue, UnlistedAttributesBecomeUnknownOnceTheBuildSucceeds)
{
    adjust = [](std::map<char, Probe*>& built) { built['G']->listed = false; };
    ASSERT_EQ(Open(camera, TcAccessMaster), 0u);
    EXPECT_TRUE(Exists("Alpha"));
    EXPECT_FALSE(Exists("Gamma"));
}

TEST_F(Catalogue, OnlyEventKind255InvalidatesEveryAttribute)
{
    ASSERT_EQ(Open(camera, TcAccessMaster), 0u);
    journal.clear();
    // The neighbours on both sides of 255 are tried, so a range check would not pass.
    for (uint32_t kind : {0u, 1u, 254u, 256u})
        camera.Locked([&](pTcCamera&) { camera.Invalidate(kind); });
    EXPECT_TRUE(journal.empty());
    camera.Locked([&](pTcCamera&) { camera.Invalidate(kTcEventInvalidateAll); });
    EXPECT_EQ(journal, (tJournal{"Invalidate Alpha", "Invalidate Beta", "Invalidate Gamma"}));
}

TEST_F(Catalogue, ACameraThatComesBackOpensItsAttributesAgainOnce)
{
    ASSERT_EQ(Open(camera, TcAccessMaster), 0u);
    journal.clear();
    camera.OnLost();
    EXPECT_TRUE(Exists("Anything")); // every name, while lost
    camera.OnBack();
    EXPECT_TRUE(journal.empty()); // the session's thread walks nothing
    uint32_t value = 0;
    // The first locked call after the return does the walk and the second finds it done, so the
    // journal stays at three entries. OnLink is not repeated.
    auto get = [&] {
        return camera.Locked([&](pTcCamera& held) { return held.AttrUint32Get("Alpha", value); });
    };
    EXPECT_EQ(get(), tTcStatus::WrongType); // a probe's value is not its to give
    EXPECT_EQ(journal, (tJournal{"OnOpen Alpha", "OnOpen Beta", "OnOpen Gamma"}));
    EXPECT_EQ(get(), tTcStatus::WrongType);
    EXPECT_EQ(journal.size(), 3u);
}
