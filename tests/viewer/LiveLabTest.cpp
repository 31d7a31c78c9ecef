// The live view streaming from a simulated camera on a private lab network.
#include "ShellFixture.h"

#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <tiffio.h>

#include <vector>

#include "FinderFrame.h"
#include "HistFrame.h"
#include "ImageView.h"
#include "NetLab.h"
#include "SaveNextDlg.h"
#include "SavePath.h"
#include "StatusTexts.h"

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

    // Opens the live view and waits for it to show frames.
    CFinderFrame* OpenLiveView()
    {
        Press(kActionLiveView);
        const CameraEntry* entry = main->Entry(uniqueId);
        auto* live = entry ? qobject_cast<CFinderFrame*>(entry->live) : nullptr;
        if (!live || !PumpUntil([&] { return live->View()->PaintedFrames() >= 1; }))
            return nullptr;
        return live;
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

    // "Save next frame" arms the current camera's live view; a second press
    // only resets the dialog, and the armed request still takes a frame.
    ASSERT_EQ(main->CurrentCamera(), uniqueId);
    int asked = 0;
    SetSavePathAsker([&](QWidget*, const QString&, const QString&) {
        ++asked;
        return QString(); // the user cancels
    });
    main->ShowSaveNextDialog();
    CSaveNextDlg* dialog = main->SaveNextDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->Text(), QStringLiteral("Click on 'Save' when ready ..."));
    dialog->OnSave();
    EXPECT_TRUE(live->SaveRequested());
    EXPECT_EQ(dialog->Text(), QStringLiteral("Waiting for a frame ..."));
    EXPECT_EQ(dialog->ButtonText(), QStringLiteral("Cancel"));
    dialog->OnSave();
    EXPECT_FALSE(dialog->IsWaiting());
    EXPECT_EQ(dialog->ButtonText(), QStringLiteral("Save frame"));
    EXPECT_TRUE(live->SaveRequested());
    EXPECT_TRUE(PumpUntil([&] { return asked == 1; }));
    EXPECT_FALSE(live->SaveRequested());
    dialog->OnSave();
    EXPECT_TRUE(dialog->IsWaiting());
    EXPECT_TRUE(PumpUntil([&] { return !dialog->IsWaiting(); }));
    EXPECT_EQ(dialog->Text(), QStringLiteral("Click on 'Save' when ready ..."));
    EXPECT_TRUE(PumpUntil([&] { return asked == 2; }));
    SetSavePathAsker({});

    // A stop and a start, as the attribute window sends them around writes.
    SendMessage<LiveStopMessage>(live.data());
    EXPECT_FALSE(live->IsStreaming());
    SendMessage<LiveStartMessage>(live.data());
    EXPECT_TRUE(live->IsStreaming());
    const std::uint64_t painted = live->View()->PaintedFrames();
    ASSERT_TRUE(PumpUntil([&] { return live->View()->PaintedFrames() > painted + 2; }));
    EXPECT_TRUE(boxes.empty()) << boxes.front().text.toStdString();

    // A start while the camera already streams changes nothing.
    SendMessage<LiveStartMessage>(live.data());
    Pump();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Camera is not in IDLE mode"));
    EXPECT_TRUE(live->IsStreaming());
    boxes.clear();

    // Closing the live view takes its histogram along and releases the camera.
    live->RequestClose();
    Pump();
    EXPECT_TRUE(live.isNull());
    EXPECT_TRUE(histogram.isNull());
    EXPECT_EQ(main->Entry(uniqueId)->handle, nullptr);
    EXPECT_TRUE(boxes.empty()) << boxes.front().text.toStdString();
}

// Lost frames are those handed back incomplete; the line is renewed about
// once a second, so each step waits for the line it expects.
TEST_F(LiveLabTest, TheStatusBarShowsTheRateAndTheLostFramesWhileTheLiveViewStreams)
{
    Start("mono");
    if (HasFatalFailure())
        return;
    QPointer<CFinderFrame> live = OpenLiveView();
    ASSERT_TRUE(live);
    const auto shows = [&](const char* pattern) {
        return PumpUntil([&] {
            return QRegularExpression(QString::fromLatin1(pattern))
                .match(main->LiveStatusText())
                .hasMatch();
        });
    };
    EXPECT_TRUE(shows("^[1-9][0-9]*\\.[0-9] fps, 0 frames lost$"))
        << main->LiveStatusText().toStdString();
    main->SetMessageString(kIdsShowLiveView); // a prompt does not hide it
    EXPECT_FALSE(main->LiveStatusText().isEmpty());

    // Every data packet lost: frames come back with data missing.
    lab.control("cam-a", "drop-ratio 1");
    EXPECT_TRUE(shows("^[0-9]+\\.[0-9] fps, [1-9][0-9]* frames? lost$"))
        << main->LiveStatusText().toStdString();
    EXPECT_GT(live->LostFrames(), 0u);
    lab.control("cam-a", "clear");

    // A stop takes the line away; the next start brings it back.
    SendMessage<LiveStopMessage>(live.data());
    EXPECT_EQ(main->LiveStatusText().toStdString(), "");
    SendMessage<LiveStartMessage>(live.data());
    EXPECT_TRUE(shows(" fps, [1-9][0-9]* frames? lost$")) << main->LiveStatusText().toStdString();

    live->RequestClose();
    Pump();
    EXPECT_TRUE(live.isNull());
    EXPECT_EQ(main->LiveStatusText().toStdString(), "");
    EXPECT_TRUE(boxes.empty()) << boxes.front().text.toStdString();
}

TEST_F(LiveLabTest, ATiffRequestedDuringABayer16StreamIsSavedAsSixteenBitRgb)
{
    Start("bayer");
    if (HasFatalFailure())
        return;
    QPointer<CFinderFrame> live = OpenLiveView();
    ASSERT_TRUE(live);
    hTcCamera handle = main->Entry(uniqueId)->handle;
    SendMessage<LiveStopMessage>(live.data());
    ASSERT_EQ(TcAttrEnumSet(handle, "PixelFormat", "Bayer16"), TcErrNone);
    std::uint32_t width = 0, height = 0;
    ASSERT_EQ(TcAttrUint32Get(handle, "Width", &width), TcErrNone);
    ASSERT_EQ(TcAttrUint32Get(handle, "Height", &height), TcErrNone);
    SendMessage<LiveStartMessage>(live.data());
    ASSERT_TRUE(live->IsStreaming());
    // A frame the camera began before the stop may still come in the old
    // format; the request waits until later ones have arrived.
    const std::uint64_t restarted = live->GoodFrames();
    ASSERT_TRUE(PumpUntil([&] { return live->GoodFrames() > restarted + 3; }));

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("bayer.tif"));
    int asked = 0;
    SetSavePathAsker([&](QWidget*, const QString& suffix, const QString&) {
        ++asked;
        EXPECT_EQ(suffix, QStringLiteral("tif"));
        return path;
    });
    live->OnCommand(kCommandSaveTiff);
    const bool saved = PumpUntil([&] { return asked > 0; });
    SetSavePathAsker({});
    ASSERT_TRUE(saved);
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(live->SaveRequested());
    EXPECT_TRUE(boxes.empty()) << boxes.front().text.toStdString();

    TIFF* tiff = TIFFOpen(path.toLocal8Bit().constData(), "r");
    ASSERT_NE(tiff, nullptr);
    std::uint32_t tiffWidth = 0, tiffHeight = 0;
    std::uint16_t bits = 0, samples = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &tiffWidth);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &tiffHeight);
    TIFFGetField(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetField(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    EXPECT_EQ(tiffWidth, width);
    EXPECT_EQ(tiffHeight, height);
    EXPECT_EQ(bits, 16);
    EXPECT_EQ(samples, 3);
    // 12-bit samples widened to the full 16 bits.
    std::vector<std::uint16_t> row(static_cast<std::size_t>(TIFFScanlineSize(tiff)) / 2);
    std::uint16_t largest = 0;
    bool widened = true;
    for (std::uint32_t y = 0; y < tiffHeight; y += 97) {
        ASSERT_EQ(TIFFReadScanline(tiff, row.data(), y, 0), 1);
        for (std::uint16_t sample : row) {
            widened = widened && (sample & 0xF) == 0;
            largest = std::max(largest, sample);
        }
    }
    TIFFClose(tiff);
    EXPECT_TRUE(widened);
    EXPECT_GT(largest, 4095);
    // The frame went back to the stream.
    const std::uint64_t good = live->GoodFrames();
    EXPECT_TRUE(PumpUntil([&] { return live->GoodFrames() > good + 4; }));
}

TEST_F(LiveLabTest, AnUnpluggedCameraStopsTheLiveViewWithItsErrorBox)
{
    Start("mono");
    if (HasFatalFailure())
        return;
    QPointer<CFinderFrame> live = OpenLiveView();
    ASSERT_TRUE(live);
    lab.removeCamera("cam-a");
    ASSERT_TRUE(PumpUntil([&] { return live.isNull(); }, 30000));
    Pump();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().text,
              QStringLiteral("Failed to talk to the camera : Camera was unplugged"));
}

} // namespace
} // namespace orvisto::test
