// The live view streaming from a simulated camera on a private lab network.
#include "ShellFixture.h"

#include <QPointer>
#include <QTreeWidget>

#include "FinderFrame.h"
#include "HistFrame.h"
#include "ImageView.h"
#include "NetLab.h"

namespace orvisto::test {
namespace {

class LiveLabTest : public ShellTest {
protected:
    void SetUp() override {}
    void TearDown() override
    {
        if (started)
            ShellTest::TearDown();
    }
    // One camera of the profile; the main window once the library lists it.
    void Start(const std::string& profile)
    {
        lab.addCamera("cam-a", profile);
        ASSERT_EQ(TcInitialize(), TcErrNone);
        started = true;
        ASSERT_TRUE(PumpUntil([] { return TcCameraCount() >= 1; }));
        CreateMainWindow();
        ASSERT_EQ(List().HostItem()->childCount(), 1);
        uniqueId = List().HostItem()->child(0)->data(0, Qt::UserRole).toUInt();
        List().SelectCamera(uniqueId);
    }

    tessra::test::NetLab lab;
    bool started = false;
    std::uint32_t uniqueId = 0;
};

TEST_F(LiveLabTest, StreamedFramesArePaintedAndCountedUntilTheWindowCloses)
{
    Start("mono");
    if (HasFatalFailure())
        return;
    Press(kActionLiveView);
    const CameraEntry* entry = main->Entry(uniqueId);
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(entry->live, nullptr);
    QPointer<CFinderFrame> live = qobject_cast<CFinderFrame*>(entry->live);
    ASSERT_TRUE(live);
    EXPECT_TRUE(live->windowTitle().endsWith(QStringLiteral("- View")));
    ASSERT_TRUE(PumpUntil([&] { return live->View()->PaintedFrames() >= 3; }))
        << "good " << live->GoodFrames() << ", shown " << live->DisplayedFrames();
    EXPECT_TRUE(live->IsStreaming());
    EXPECT_GE(live->DisplayedFrames(), live->View()->PaintedFrames());

    Press(kActionHistogram);
    QPointer<CChildFrame> histogram = main->Entry(uniqueId)->histogram;
    ASSERT_TRUE(histogram);
    auto* hist = qobject_cast<CHistFrame*>(histogram.data());
    ASSERT_NE(hist, nullptr);
    const std::uint64_t counted = live->GoodFrames();
    ASSERT_TRUE(PumpUntil([&] { return live->GoodFrames() > counted + 2; }));
    std::uint64_t pixels = 0;
    for (std::uint32_t bin : hist->Bins())
        pixels += bin;
    EXPECT_EQ(pixels, 1360u * 1024u);

    // A stop and a start, as the attribute window sends them around writes.
    SendMessage<LiveStopMessage>(live.data());
    EXPECT_FALSE(live->IsStreaming());
    SendMessage<LiveStartMessage>(live.data());
    EXPECT_TRUE(live->IsStreaming());
    const std::uint64_t painted = live->View()->PaintedFrames();
    ASSERT_TRUE(PumpUntil([&] { return live->View()->PaintedFrames() > painted + 2; }));
    EXPECT_TRUE(boxes.empty()) << boxes.front().text.toStdString();

    // Closing the live view takes its histogram along and releases the camera.
    live->RequestClose();
    Pump();
    EXPECT_TRUE(live.isNull());
    EXPECT_TRUE(histogram.isNull());
    EXPECT_EQ(main->Entry(uniqueId)->handle, nullptr);
    EXPECT_TRUE(boxes.empty()) << boxes.front().text.toStdString();
}

} // namespace
} // namespace orvisto::test
