// The image controls and stored configurations of a simulated camera
// through the public interface: automatic modes the camera really runs,
// and configurations it really saves and loads.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "LabSupport.h"

using namespace std::chrono_literals;
using labsupport::Clock;

namespace {

constexpr uint32_t kExposureValue = 0x14110;
constexpr uint32_t kGainValue = 0x14150;

class ControlsLab : public labsupport::OneCameraLab {
protected:
    // Gets the attribute until it answers something other than from; the
    // camera's automatic mode moves it within a few tenths of a second.
    uint32_t ReadUntilItMoves(const char* name, uint32_t from)
    {
        uint32_t value = from;
        for (auto until = Clock::now() + 20s; value == from && Clock::now() < until;) {
            std::this_thread::sleep_for(50ms);
            value = Number(name);
        }
        EXPECT_NE(value, from) << name << " never moved";
        return value;
    }
};

} // namespace

// In an automatic mode every get reads what the camera has chosen; back in
// manual the value stays where the camera left it.
TEST_F(ControlsLab, ExposureFollowsTheCameraInItsAutomaticMode)
{
    Start("mono");
    uint32_t manual = Number("ExposureValue");
    ASSERT_EQ(TcAttrEnumSet(camera, "ExposureMode", "Auto"), TcErrNone);
    uint32_t moved = ReadUntilItMoves("ExposureValue", manual);
    ReadUntilItMoves("ExposureValue", moved);

    ASSERT_EQ(TcAttrEnumSet(camera, "ExposureMode", "Manual"), TcErrNone);
    uint32_t held = Register(kExposureValue);
    EXPECT_EQ(Number("ExposureValue"), held);
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(Number("ExposureValue"), held);
    EXPECT_EQ(Register(kExposureValue), held);
}

// The one-shot mode ends by itself: the mode is read from the camera while
// it runs, so the return to manual is seen.
TEST_F(ControlsLab, AOneShotExposureReturnsToManualByItself)
{
    Start("mono");
    ASSERT_EQ(TcAttrEnumSet(camera, "ExposureMode", "AutoOnce"), TcErrNone);
    std::string mode = Entry("ExposureMode");
    for (auto until = Clock::now() + 20s; mode == "AutoOnce" && Clock::now() < until;) {
        std::this_thread::sleep_for(50ms);
        mode = Entry("ExposureMode");
    }
    EXPECT_EQ(mode, "Manual");
}

// Leaving the automatic gain keeps the cached gain: the value the library
// answers is the one it held before, not what the camera chose meanwhile.
TEST_F(ControlsLab, GainBackInManualKeepsItsCachedValue)
{
    Start("mono");
    uint32_t before = Number("GainValue");
    ASSERT_EQ(TcAttrEnumSet(camera, "GainMode", "Auto"), TcErrNone);
    ReadUntilItMoves("GainValue", before);
    ASSERT_EQ(TcAttrEnumSet(camera, "GainMode", "Manual"), TcErrNone);
    EXPECT_NE(Register(kGainValue), before);
    EXPECT_EQ(Number("GainValue"), before);
}

TEST_F(ControlsLab, TheFactoryConfigurationCannotBeSaved)
{
    Start("mono");
    ASSERT_EQ(TcAttrEnumSet(camera, "ConfigFileIndex", "Factory"), TcErrNone);
    EXPECT_EQ(TcCommandRun(camera, "ConfigFileSave"), TcErrUnavailable);
    EXPECT_EQ(TcAttrIsAvailable(camera, "ConfigFileSave"), TcErrUnavailable);
    ASSERT_EQ(TcAttrEnumSet(camera, "ConfigFileIndex", "1"), TcErrNone);
    EXPECT_EQ(TcCommandRun(camera, "ConfigFileSave"), TcErrNone);
}

// Loading a configuration changes settings behind every cache: the next
// get of a cached attribute reads the camera and shows what was restored.
TEST_F(ControlsLab, LoadingAConfigurationShowsTheRestoredSettings)
{
    Start("mono");
    ASSERT_EQ(TcAttrUint32Set(camera, "GainValue", 7), TcErrNone);
    ASSERT_EQ(TcAttrUint32Set(camera, "Width", 640), TcErrNone);
    ASSERT_EQ(TcAttrEnumSet(camera, "ConfigFileIndex", "1"), TcErrNone);
    ASSERT_EQ(TcCommandRun(camera, "ConfigFileSave"), TcErrNone);

    ASSERT_EQ(TcAttrUint32Set(camera, "GainValue", 3), TcErrNone);
    ASSERT_EQ(TcAttrUint32Set(camera, "Width", 800), TcErrNone);
    ASSERT_EQ(TcCommandRun(camera, "ConfigFileLoad"), TcErrNone);
    EXPECT_EQ(Number("GainValue"), 7u);
    EXPECT_EQ(Number("Width"), 640u);
    EXPECT_EQ(Entry("ConfigFileIndex"), "1");

    ASSERT_EQ(TcAttrEnumSet(camera, "ConfigFileIndex", "Factory"), TcErrNone);
    ASSERT_EQ(TcCommandRun(camera, "ConfigFileLoad"), TcErrNone);
    EXPECT_EQ(Number("GainValue"), 0u);
    EXPECT_NE(Number("Width"), 640u);
}
