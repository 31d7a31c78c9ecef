// The missing list keeps ids as runs; what callers see is a set of ids.
#include "gige/stream/MissingList.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using tRanges = std::vector<std::pair<uint32_t, uint32_t>>;

tRanges RequestNew(cTcMissingList& list)
{
    tRanges asked;
    list.RequestNew([&](uint32_t first, uint32_t last) { asked.emplace_back(first, last); });
    return asked;
}

TEST(MissingList, AddsOnlyNewIdsAndAsksForEachIdOnce)
{
    cTcMissingList list;
    EXPECT_EQ(list.Add(10, 12), 3u);
    EXPECT_EQ(list.Add(20, 20), 1u);
    EXPECT_EQ(RequestNew(list), (tRanges{{10, 12}, {20, 20}}));
    EXPECT_EQ(list.Add(8, 22), 11u); // around and between what is listed
    EXPECT_EQ(list.CountIn(0, 100), 15u);
    EXPECT_EQ(list.CountIn(11, 20), 10u);
    EXPECT_EQ(RequestNew(list), (tRanges{{8, 9}, {13, 19}, {21, 22}}));
    EXPECT_EQ(RequestNew(list), tRanges{});
}

TEST(MissingList, RemovingSplitsRunsAndFindsOnlyListedIds)
{
    cTcMissingList list;
    list.Add(1, 0xFFFFFF); // a tail as long as ids go
    EXPECT_TRUE(list.Remove(5));
    EXPECT_FALSE(list.Remove(5));
    EXPECT_TRUE(list.Remove(1));
    EXPECT_TRUE(list.Remove(0xFFFFFF));
    EXPECT_FALSE(list.Remove(0));
    EXPECT_EQ(list.CountIn(0, 0xFFFFFF), 0xFFFFFFu - 3);
    EXPECT_EQ(list.Add(1, 6), 2u); // 1 and 5 again
    EXPECT_EQ(RequestNew(list), (tRanges{{1, 0xFFFFFE}}));
    list.Clear();
    EXPECT_TRUE(list.Empty());
    EXPECT_EQ(list.CountIn(0, 0xFFFFFF), 0u);
}

// Neighbouring gaps join into one run that keeps the earlier sighting, so
// no id waits longer for its request than it would have alone.
TEST(MissingList, JoinedGapsKeepTheEarlierSightingAndTellWhatWasAskedFor)
{
    using namespace std::chrono_literals;
    const auto start = std::chrono::steady_clock::time_point{} + 1h;
    cTcMissingList list;
    list.Add(5, 5, {10, start + 2ms});
    list.Add(6, 6, {20, start + 1ms});
    list.Add(9, 9, {30, start + 3ms});
    sTcGapSeen earliest;
    ASSERT_TRUE(list.EarliestUnrequested(earliest));
    EXPECT_EQ(earliest.arrivals, 10u);
    EXPECT_EQ(earliest.at, start + 1ms);

    tRanges asked;
    list.RequestWhere([](const sTcGapSeen& seen) { return seen.arrivals <= 10; },
                      [&](uint32_t first, uint32_t last) { asked.emplace_back(first, last); });
    EXPECT_EQ(asked, (tRanges{{5, 6}}));
    bool requested = false;
    EXPECT_TRUE(list.Remove(6, &requested));
    EXPECT_TRUE(requested);
    EXPECT_TRUE(list.Remove(9, &requested));
    EXPECT_FALSE(requested);
    EXPECT_FALSE(list.EarliestUnrequested(earliest));
}

} // namespace
