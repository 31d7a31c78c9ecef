// Lossy, reordered and duplicated streams from a simulated camera, through
// whichever receiver this run uses: every frame completes, no packet id is
// asked for twice, and the cause counts say where the packets went.
#include <string>
#include <thread>

#include "CaptureLab.h"

using namespace capturelab;

namespace {

uint32_t Count(hTcCamera camera, const char* name)
{
    uint32_t value = 0xDEADBEEF;
    EXPECT_EQ(TcAttrUint32Get(camera, name, &value), TcErrNone) << name;
    return value;
}

// The counts are published after the batch that changed them: looks again
// until the attribute shows at least this many.
uint32_t CountOnce(hTcCamera camera, const char* name, uint32_t atLeast = 1)
{
    uint32_t value = 0;
    for (auto until = labsupport::Clock::now() + 10s; labsupport::Clock::now() < until;) {
        value = Count(camera, name);
        if (value >= atLeast)
            break;
        std::this_thread::sleep_for(25ms);
    }
    return value;
}

const char* const kCauseNames[] = {
    "StatPacketsHostDropped", "StatPacketsRecovered", "StatPacketsGivenUp",     "StatPacketsLate",
    "StatPacketsDuplicate",   "StatPacketsReordered", "StatPacketsWrongSender",
};

// Every cause count, for the message of a failed check.
std::string CausesOf(hTcCamera camera)
{
    std::string all;
    for (const char* name : kCauseNames)
        all += std::string(name) + "=" + std::to_string(Count(camera, name)) + " ";
    return all;
}

class LossLab : public CaptureLab {
protected:
    static constexpr uint32_t kWidth = 1360, kHeight = 1024; // as users stream

    void OpenCamera(const std::vector<std::string>& faults = {})
    {
        Open("mono", TcAccessMaster, faults);
        SetGeometry(kWidth, kHeight);
        ASSERT_EQ(TcCaptureAdjustPacketSize(camera, 1500), TcErrNone);
        ASSERT_EQ(TcAttrFloat32Set(camera, "FrameRate", 30.0f), TcErrNone);
    }
    // Streams until `count` frames came back; their statuses.
    std::vector<eTcError> Grab(size_t count)
    {
        CallbackLog& frameLog = roundLogs.emplace_back();
        auto& frames = MakeFrames(count, &frameLog, kWidth * kHeight);
        EXPECT_EQ(TcCaptureStart(camera), TcErrNone);
        for (Frame& frame : frames)
            EXPECT_EQ(TcCaptureQueueFrame(camera, &frame.record, CallbackLog::Callback), TcErrNone);
        EXPECT_EQ(TcCommandRun(camera, "AcquisitionStart"), TcErrNone);
        EXPECT_TRUE(frameLog.WaitFor(count, 60s));
        std::lock_guard guard(frameLog.mutex);
        return frameLog.statuses;
    }
    void EndCapture()
    {
        EXPECT_EQ(TcCommandRun(camera, "AcquisitionStop"), TcErrNone);
        EXPECT_EQ(TcCaptureEnd(camera), TcErrNone);
    }
    uint64_t CameraCount(const char* key) { return lab.statusCount("cam1", key).value_or(~0ull); }
};

struct sFaultCase {
    const char* fault;
    const char* cause; // the cause that must count
};

TEST_F(LossLab, LossReorderingAndDuplicatesLeaveEveryFrameCompleteAndNoIdAskedForTwice)
{
    const sFaultCase cases[] = {
        {"drop-ratio 0.01", "StatPacketsRecovered"}, {"drop-ratio 0.02", "StatPacketsRecovered"},
        {"reorder 0.01", "StatPacketsReordered"},    {"reorder 0.1", "StatPacketsReordered"},
        {"duplicate 0.05", "StatPacketsDuplicate"},
    };
    OpenCamera();
    for (const sFaultCase& c : cases) {
        SCOPED_TRACE(c.fault);
        ASSERT_EQ(Fault("clear"), "ok");
        ASSERT_EQ(Fault(c.fault), "ok");
        std::vector<eTcError> statuses = Grab(30);
        EXPECT_EQ(statuses, std::vector<eTcError>(30, TcErrNone)) << CausesOf(camera);
        EXPECT_GT(CountOnce(camera, c.cause), 0u);
        EXPECT_EQ(Count(camera, "StatPacketsGivenUp"), 0u);
        EndCapture();
        EXPECT_EQ(CameraCount("rerequested"), 0u);
    }
}

// A gap longer than a frame's budget (a quarter of its 954 packets, 238) gives
// the frame up at once, without asking for any of it; the packets after
// the gap come too late for it.
TEST_F(LossLab, AGapOverTheBudgetGivesTheFrameUpWithoutAsking)
{
    std::string gap = "drop-packets 10";
    for (int id = 11; id <= 260; ++id)
        gap += "," + std::to_string(id);
    OpenCamera({gap});
    std::vector<eTcError> statuses = Grab(3);
    EXPECT_EQ(statuses, std::vector<eTcError>(3, TcErrDataMissing));
    EXPECT_GE(CountOnce(camera, "StatPacketsGivenUp", 3 * 251), 3u * 251u);
    EXPECT_GT(CountOnce(camera, "StatPacketsLate"), 0u);
    sTcStreamStats stats;
    Stats(stats);
    EXPECT_EQ(stats.packetsRequested, 0u);
    EndCapture();
}

// Random loss of 30%: a frame is recovered while its resends keep up and
// given up once more than its budget is missing at once; either way it
// comes back, and only lost packets are asked for, each once.
TEST_F(LossLab, HeavyRandomLossAsksOnlyForLostPacketsOnce)
{
    OpenCamera({"drop-ratio 0.3"});
    std::vector<eTcError> statuses = Grab(10);
    for (eTcError status : statuses)
        EXPECT_TRUE(status == TcErrNone || status == TcErrDataMissing) << status;
    sTcStreamStats stats;
    Stats(stats);
    EndCapture();
    EXPECT_GT(stats.packetsRequested, 0u);
    EXPECT_LE(stats.packetsRequested, CameraCount("dropped"));
    EXPECT_EQ(CameraCount("rerequested"), 0u);
}

TEST_F(LossLab, CauseCountsAnswerZeroBeforeAnyStreamAndRefuseWrites)
{
    Open();
    for (const char* name : kCauseNames) {
        EXPECT_EQ(Count(camera, name), 0u) << name;
        EXPECT_EQ(TcAttrUint32Set(camera, name, 1), TcErrForbidden) << name;
    }
}

} // namespace
