/*
 * Checks the map with neighbouring records: entries keep their slots while others are removed, and
 * a refused insert, duplicate or one too many, changes nothing.
 */
#include <gtest/gtest.h>

#include "StatusTesting.h"
#include "capture/FrameMap.h"

namespace {

// Records side by side: their addresses share most bits, so they collide.
sTcFrame records[300];

TEST(FrameMap, EntriesSurviveRemovalsAroundThemInAnyOrder)
{
    for (uint32_t stride : {1u, 2u, 3u, 7u}) {
        cTcFrameMap map;
        for (uint32_t i = 0; i < 100; ++i)
            ASSERT_EQ(map.Insert(&records[i], i), 0u);
        for (uint32_t i = 0; i < 100; i += stride)
            map.Remove(&records[i]);
        for (uint32_t i = 0; i < 100; ++i) {
            // No entry has slot 999, so a Find that succeeds without writing the slot fails below.
            uint32_t slot = 999;
            bool removed = i % stride == 0;
            EXPECT_EQ(map.Find(&records[i], slot), !removed) << "stride " << stride << " " << i;
            if (!removed) {
                EXPECT_EQ(slot, i);
            }
        }
        map.Remove(&records[299]); // never there: nothing changes
        // Stride 3 removes 0, 3, ... 99, which is 99 / 3 + 1 = 34 entries, and leaves 66.
        EXPECT_EQ(map.Count(), 100u - (99u / stride + 1u));
    }
}

TEST(FrameMap, RefusesAFrameTwiceAndKeepsOneBucketFree)
{
    cTcFrameMap map;
    ASSERT_EQ(map.Insert(&records[0], 5), 0u);
    EXPECT_EQ(map.Insert(&records[0], 6), tTcStatus::AlreadyExists);
    uint32_t slot = 0;
    ASSERT_TRUE(map.Find(&records[0], slot));
    EXPECT_EQ(slot, 5u);
    // Together with record 0 this makes kBuckets - 1 entries; the records array must have at least
    // kBuckets elements.
    for (uint32_t i = 1; i < cTcFrameMap::kBuckets - 1; ++i)
        ASSERT_EQ(map.Insert(&records[i], i), 0u);
    EXPECT_EQ(map.Insert(&records[cTcFrameMap::kBuckets - 1], 0), tTcStatus::NoMemory);
    EXPECT_FALSE(map.Find(&records[cTcFrameMap::kBuckets - 1], slot));
}

} // namespace
