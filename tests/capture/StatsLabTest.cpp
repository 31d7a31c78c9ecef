// The "/Stats" attributes against a streaming simulated camera: what they
// answer before any stream, that they show the collector's counters, and
// that a burst of reads answers from one copy.
#include <cstdio>
#include <thread>

#include "CaptureLab.h"

using namespace capturelab;

namespace {

struct sCountName {
    const char* name;
    uint32_t sTcStreamStats::*count;
};
const sCountName kCounts[] = {
    {"StatPacketsReceived", &sTcStreamStats::packetsReceived},
    {"StatPacketsMissed", &sTcStreamStats::packetsMissed},
    {"StatPacketsErroneous", &sTcStreamStats::packetsErroneous},
    {"StatPacketsRequested", &sTcStreamStats::packetsRequested},
    {"StatPacketsResent", &sTcStreamStats::packetsResent},
    {"StatFramesDropped", &sTcStreamStats::framesDropped},
    {"StatFramesCompleted", &sTcStreamStats::framesCompleted},
};

uint32_t Count(hTcCamera camera, const char* name)
{
    uint32_t value = 0xDEADBEEF;
    EXPECT_EQ(TcAttrUint32Get(camera, name, &value), TcErrNone) << name;
    return value;
}

// Whether every count attribute shows the collector's block; a copy older
// than the refresh window is left behind first.
bool AttributesShow(hTcCamera camera, const sTcStreamStats& block)
{
    std::this_thread::sleep_for(25ms);
    for (const sCountName& c : kCounts)
        if (Count(camera, c.name) != block.*c.count)
            return false;
    return true;
}

TEST_F(CaptureLab, StatisticsAnswerZeroBeforeAnyStreamAndRefuseWrites)
{
    Open();
    for (const sCountName& c : kCounts) {
        EXPECT_EQ(Count(camera, c.name), 0u) << c.name;
        EXPECT_EQ(TcAttrUint32Set(camera, c.name, 1), TcErrForbidden) << c.name;
    }
    float rate = -1;
    ASSERT_EQ(TcAttrFloat32Get(camera, "StatFrameRate", &rate), TcErrNone);
    EXPECT_EQ(rate, 0.0F);
    char text[32] = {};
    ASSERT_EQ(TcAttrEnumGet(camera, "StatDriverType", text, sizeof text, nullptr), TcErrNone);
    EXPECT_STREQ(text, "Standard");
    ASSERT_EQ(TcAttrStringGet(camera, "StatFilterVersion", text, sizeof text, nullptr), TcErrNone);
    // The packet ring is the library's own filter device: it answers the
    // library's version.
    char version[16];
    snprintf(version, sizeof version, "%u.%02u", TC_VERSION_MAJOR, TC_VERSION_MINOR);
    EXPECT_STREQ(text, ThroughPacketRing() ? version : "n/a");
}

TEST_F(CaptureLab, StatisticsShowTheCollectorsCountersOfALossyStream)
{
    Open("mono", TcAccessMaster, {"drop-packets 3"});
    SetGeometry(320, 240);
    Stream();
    auto& frames = MakeFrames(3, &log, 320 * 240);
    for (Frame& frame : frames)
        ASSERT_EQ(TcCaptureQueueFrame(camera, &frame.record, CallbackLog::Callback), TcErrNone);
    ASSERT_TRUE(log.WaitFor(3));
    ASSERT_EQ(Command("AcquisitionStop"), tTcStatus::Success);

    // The collector publishes after each batch: look until both agree.
    sTcStreamStats block;
    bool agree = false;
    for (auto until = labsupport::Clock::now() + 20s; !agree && labsupport::Clock::now() < until;) {
        Stats(block);
        agree = AttributesShow(camera, block);
    }
    EXPECT_TRUE(agree);
    EXPECT_GT(block.packetsRequested, 0u);
    EXPECT_GT(block.framesCompleted, 0u);
    char driver[32] = {};
    ASSERT_EQ(TcAttrEnumGet(camera, "StatDriverType", driver, sizeof driver, nullptr), TcErrNone);
    EXPECT_STREQ(driver, ThroughPacketRing() ? "Filter" : "Standard");
}

TEST_F(CaptureLab, StatisticsReadInABurstAnswerOneCopyAndALaterReadMoves)
{
    Open();
    SetGeometry(320, 240);
    Stream();
    auto& frames = MakeFrames(1, &log, 320 * 240);
    ASSERT_EQ(TcCaptureQueueFrame(camera, &frames[0].record, CallbackLog::Callback), TcErrNone);
    ASSERT_TRUE(log.WaitFor(1));

    // Packets keep arriving (the camera streams on with no frame queued);
    // two reads in a row fall in one refresh window unless the machine
    // stalls between them, which the retry rules out.
    bool sameCopy = false;
    uint32_t first = 0;
    for (int attempt = 0; attempt < 50 && !sameCopy; ++attempt) {
        auto start = std::chrono::steady_clock::now();
        first = Count(camera, "StatPacketsReceived");
        uint32_t second = Count(camera, "StatPacketsReceived");
        bool withinWindow = std::chrono::steady_clock::now() - start < 15ms;
        sameCopy = withinWindow && second == first;
        if (!withinWindow)
            continue;
        EXPECT_EQ(second, first);
        break;
    }
    EXPECT_TRUE(sameCopy);

    uint32_t later = first;
    for (auto until = labsupport::Clock::now() + 20s;
         later == first && labsupport::Clock::now() < until;) {
        std::this_thread::sleep_for(25ms);
        later = Count(camera, "StatPacketsReceived");
    }
    EXPECT_GT(later, first);
}

} // namespace
