// The acquisition and trigger attributes of simulated cameras of both
// trigger models, through the public interface, in a network lab.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "LabSupport.h"

using namespace std::chrono_literals;
using labsupport::AddressOf;
using labsupport::Clock;
using labsupport::IdOf;
using labsupport::WaitForCount;
using tessra::test::NetLab;
using tessra::test::SimCamera;

namespace {

class TriggerLab : public ::testing::Test {
protected:
    // Runs even when an ASSERT ended the test early, so camera can still be null here. The handle
    // is closed before TcUnInitialize, while the library that issued it is still up.
    void TearDown() override
    {
        if (camera) {
            EXPECT_EQ(TcCameraClose(camera), TcErrNone);
        }
        TcUnInitialize();
    }

    // The camera joins the lab before TcInitialize, and the open waits up to five seconds for the
    // count to reach one, because discovery has to list the camera before its id can be opened.
    // Access is master since the tests write attributes and run commands.
    void Open(const char* profile)
    {
        added = lab.addCamera("cam1", profile);
        ASSERT_EQ(TcInitialize(), TcErrNone);
        ASSERT_TRUE(WaitForCount(1, 5s));
        ASSERT_EQ(TcCameraOpen(IdOf(added), TcAccessMaster, &camera), TcErrNone);
    }

    // A failed read comes back as "error " and the code, so a comparison with an expected entry
    // fails and its message shows which error it was.
    std::string Enum(const char* name)
    {
        char text[64] = {};
        eTcError got = TcAttrEnumGet(camera, name, text, sizeof text, nullptr);
        return got == TcErrNone ? text : "error " + std::to_string(got);
    }

    // Points the camera's stream channel somewhere, so that it acquires.
    void WriteStreamChannel(uint32_t destination, uint32_t port)
    {
        // The arrays pair up by index: destination goes to 0x0D18 and port to 0x0D00, both in one
        // call. The destination is a number in host byte order, which is why the caller applies
        // ntohl to the address first.
        uint32_t addresses[2] = {0x0D18, 0x0D00};
        uint32_t values[2] = {destination, port};
        ASSERT_EQ(_Tc_Factory_Test_11(camera, 2, addresses, values, nullptr), TcErrNone);
    }

    // The lab is a member, so it is destroyed only after TearDown has closed the camera and shut
    // the library down.
    NetLab lab;
    SimCamera added;
    hTcCamera camera = nullptr;
};

// Flags are compared as a whole, so an extra flag fails as well as a lacking one. The tests expect
// 3 for enum and number attributes and 2 for commands.
void ExpectInfo(hTcCamera camera, const char* name, eTcAttrType type, uint32_t flags,
                const char* category)
{
    sTcAttrInfo info{};
    ASSERT_EQ(TcAttrInfo(camera, name, &info), TcErrNone) << name;
    EXPECT_EQ(info.type, type) << name;
    EXPECT_EQ(info.flags, flags) << name;
    EXPECT_STREQ(info.category, category) << name;
}

// Shared by both trigger models, whose frame rate limits are the same. 10001 lies just above the
// maximum of 10000 and must be refused. The camera is left at a rate of 25.
void ExpectFrameRateRoundTrips(hTcCamera camera)
{
    float min = 0, max = 0;
    ASSERT_EQ(TcAttrRangeFloat32(camera, "FrameRate", &min, &max), TcErrNone);
    EXPECT_FLOAT_EQ(min, 0.1f);
    EXPECT_FLOAT_EQ(max, 10000.0f);
    ASSERT_EQ(TcAttrFloat32Set(camera, "FrameRate", 25.0f), TcErrNone);
    float rate = 0;
    ASSERT_EQ(TcAttrFloat32Get(camera, "FrameRate", &rate), TcErrNone);
    EXPECT_FLOAT_EQ(rate, 25.0f);
    EXPECT_EQ(TcAttrFloat32Set(camera, "FrameRate", 10001.0f), TcErrOutOfRange);
}

} // namespace

TEST_F(TriggerLab, TriggerFeaturesCameraTakesOneSoftwareTriggerAtATime)
{
    Open("trigger-features");
    // Each trigger has the same three attributes under a category of its own: "AcqEnd" gives
    // AcqEndTriggerMode, AcqEndTriggerEvent and AcqEndTriggerDelay in /Acquisition/Trigger/AcqEnd.
    for (const char* trigger : {"FrameStart", "AcqStart", "AcqEnd", "AcqRec"}) {
        std::string path = std::string("/Acquisition/Trigger/") + trigger;
        ExpectInfo(camera, (std::string(trigger) + "TriggerMode").c_str(), TcAttrTypeEnum, 3,
                   path.c_str());
        ExpectInfo(camera, (std::string(trigger) + "TriggerEvent").c_str(), TcAttrTypeEnum, 3,
                   path.c_str());
        ExpectInfo(camera, (std::string(trigger) + "TriggerDelay").c_str(), TcAttrTypeUint32, 3,
                   path.c_str());
    }
    ExpectInfo(camera, "FrameStartTriggerSoftware", TcAttrTypeCommand, 2,
               "/Acquisition/Trigger/FrameStart");
    ExpectInfo(camera, "AcquisitionAbort", TcAttrTypeCommand, 2, "/Acquisition");
    // These two names belong to the single-trigger model, tested below; a camera has one set of
    // names or the other.
    EXPECT_EQ(TcAttrExists(camera, "TriggerMode"), TcErrNotFound);
    EXPECT_EQ(TcAttrExists(camera, "SoftwareTrigger"), TcErrNotFound);
    EXPECT_EQ(Enum("FrameStartTriggerMode"), "FixedRate");
    EXPECT_EQ(Enum("AcqStartTriggerMode"), "Disabled");
    ExpectFrameRateRoundTrips(camera);

    // Not acquiring, the camera leaves the request pending.
    EXPECT_EQ(TcCommandRun(camera, "FrameStartTriggerSoftware"), TcErrNone);
    // The first request is still pending, so a second one is refused instead of being merged with
    // it.
    EXPECT_EQ(TcCommandRun(camera, "FrameStartTriggerSoftware"), TcErrBadSequence);

    // Acquiring on software triggers, it takes the request and clears it.
    ASSERT_EQ(TcAttrEnumSet(camera, "FrameStartTriggerMode", "Software"), TcErrNone);
    EXPECT_EQ(Enum("FrameStartTriggerMode"), "Software");
    // The stream is sent to the camera's own address, so no receiver has to be set up in the test.
    WriteStreamChannel(ntohl(AddressOf(added.ip)), 9);
    ASSERT_EQ(TcCommandRun(camera, "AcquisitionStart"), TcErrNone);
    // The request left pending above may still be there just after the start, so TcErrBadSequence
    // means try again until the camera has taken it. Any other result ends the loop at once and is
    // judged below.
    auto until = Clock::now() + 5s;
    eTcError run = TcErrBadSequence;
    while (run == TcErrBadSequence && Clock::now() < until) {
        std::this_thread::sleep_for(20ms);
        run = TcCommandRun(camera, "FrameStartTriggerSoftware");
    }
    EXPECT_EQ(run, TcErrNone);
    EXPECT_EQ(TcCommandRun(camera, "AcquisitionStop"), TcErrNone);
    WriteStreamChannel(0, 0);
}

TEST_F(TriggerLab, SingleTriggerCameraHasOneTriggerAndNoTriggerFeatures)
{
    Open("single-trigger");
    ExpectInfo(camera, "TriggerMode", TcAttrTypeEnum, 3, "/Acquisition/Trigger");
    ExpectInfo(camera, "SoftwareTrigger", TcAttrTypeCommand, 2, "/Acquisition/Trigger");
    ExpectInfo(camera, "ExternalTriggerEvent", TcAttrTypeEnum, 3, "/Acquisition/Trigger");
    ExpectInfo(camera, "ExternalTriggerDelay", TcAttrTypeUint32, 3, "/Acquisition/Trigger");
    // Besides the trigger names of the other model, the frame count and recorder attributes are
    // absent here too.
    for (const char* absent : {"FrameStartTriggerMode", "FrameStartTriggerSoftware",
                               "AcquisitionFrameCount", "RecorderPreEventCount"})
        EXPECT_EQ(TcAttrExists(camera, absent), TcErrNotFound) << absent;
    EXPECT_EQ(Enum("TriggerMode"), "FixedRate");
    ASSERT_EQ(TcAttrEnumSet(camera, "TriggerMode", "Software"), TcErrNone);
    EXPECT_EQ(Enum("TriggerMode"), "Software");
    // The old software trigger has no request bit: every run is taken.
    EXPECT_EQ(TcCommandRun(camera, "SoftwareTrigger"), TcErrNone);
    EXPECT_EQ(TcCommandRun(camera, "SoftwareTrigger"), TcErrNone);
    EXPECT_EQ(TcAttrIsValid(camera, "TriggerMode"), TcErrNone);
    ExpectFrameRateRoundTrips(camera);
}
