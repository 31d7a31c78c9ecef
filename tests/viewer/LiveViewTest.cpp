// The live view without a camera: pixel conversion of every format, the
// histogram, saved TIFF and BMP files, zoom.
#include "ShellFixture.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <tiffio.h>

#include <cstring>
#include <vector>

#include "DisplayConversion.h"
#include "FilePixels.h"
#include "FinderFrame.h"
#include "FrameLayout.h"
#include "HistFrame.h"
#include "HistogramBins.h"
#include "ImageView.h"
#include "SaveNextDlg.h"
#include "SavePath.h"
#include "TiffFile.h"

namespace orvisto::test {
namespace {

// The samples as bytes in the machine's own order, the way a 16-bit frame buffer holds them: on a
// little-endian machine {4095, 16} becomes FF 0F 10 00.
std::vector<std::uint8_t> Samples16(std::initializer_list<std::uint16_t> samples)
{
    std::vector<std::uint8_t> bytes(samples.size() * 2);
    std::size_t i = 0;
    for (std::uint16_t sample : samples) {
        std::memcpy(&bytes[i], &sample, 2);
        i += 2;
    }
    return bytes;
}

// A frame record over `data`, as the library fills it.
sTcFrame FrameOver(std::vector<std::uint8_t>& data, eTcImageFormat format, std::uint32_t width,
                   std::uint32_t height, std::uint32_t bitDepth = 8)
{
    // The record points at `data` without owning it: the vector has to outlive it and keep its
    // size. ImageSize equals the buffer size, as for a frame that arrived whole; a test that wants
    // a short one lowers it afterwards.
    sTcFrame frame{};
    frame.ImageBuffer = data.data();
    frame.ImageBufferSize = static_cast<std::uint32_t>(data.size());
    frame.ImageSize = frame.ImageBufferSize;
    frame.Format = format;
    frame.Width = width;
    frame.Height = height;
    frame.BitDepth = bitDepth;
    frame.BayerPattern = TcBayerRGGB;
    return frame;
}

// An RGGB mosaic whose red, green and blue samples are each one value.
std::vector<std::uint16_t> Mosaic(std::uint32_t width, std::uint32_t height, std::uint16_t red,
                                  std::uint16_t green, std::uint16_t blue)
{
    // Row 0 runs red, green, red, green and row 1 green, blue, green, blue. With each colour flat,
    // interpolation between neighbours changes nothing, so the expected picture is one colour
    // throughout.
    std::vector<std::uint16_t> samples;
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const bool evenRow = y % 2 == 0;
            const bool evenColumn = x % 2 == 0;
            samples.push_back(evenRow && evenColumn ? red : !evenRow && !evenColumn ? blue : green);
        }
    }
    return samples;
}

// Keeps the low byte of each sample, so values have to be 255 or less; the Bayer 8 case goes up to
// 200.
std::vector<std::uint8_t> Bytes8(const std::vector<std::uint16_t>& samples)
{
    return {samples.begin(), samples.end()};
}

std::vector<std::uint8_t> Bytes16(const std::vector<std::uint16_t>& samples)
{
    std::vector<std::uint8_t> bytes(samples.size() * 2);
    std::memcpy(bytes.data(), samples.data(), bytes.size());
    return bytes;
}

// `input` is not const because a frame record points at writable data, which a conversion may
// change in place.
struct ConversionCase {
    const char* name;
    eTcImageFormat format;
    std::uint32_t bitDepth;
    std::uint32_t width;
    std::uint32_t height;
    std::vector<std::uint8_t> input;
    std::vector<std::uint8_t> firstRow; // display bytes of row 0, padding excluded
};

std::vector<ConversionCase> ConversionCases()
{
    const auto repeat = [](std::vector<std::uint8_t> pixel, int count) {
        std::vector<std::uint8_t> row;
        for (int i = 0; i < count; ++i)
            row.insert(row.end(), pixel.begin(), pixel.end());
        return row;
    };
    // Display pixels are blue, green, red. Depth 12 drops the low four bits: 4095 becomes 255, 16
    // becomes 1, 3200 becomes 200. YUV 4:1:1 is packed U Y Y V Y Y and 4:2:2 U Y V Y, with 128 as
    // neutral colour, so those pixels come out grey at their Y. In the colour case V is 100 above
    // neutral: red rises by 137 to 237, green falls by 70 to 30, and blue stays at 100 because U
    // is 128.
    return {
        {"mono 8", TcFmtMono8, 8, 3, 2, {1, 2, 3, 4, 5, 6}, {1, 2, 3}},
        {"mono 16 at depth 12", TcFmtMono16, 12, 2, 1, Samples16({4095, 16}), {255, 1}},
        {"Bayer 8: red at byte 2, blue at byte 0", TcFmtBayer8, 8, 4, 4,
         Bytes8(Mosaic(4, 4, 200, 100, 50)), repeat({50, 100, 200}, 4)},
        {"Bayer 16 at depth 12", TcFmtBayer16, 12, 4, 4, Bytes16(Mosaic(4, 4, 3200, 1600, 800)),
         repeat({50, 100, 200}, 4)},
        {"RGB 24", TcFmtRgb24, 8, 2, 1, {255, 0, 0, 1, 2, 3}, {0, 0, 255, 3, 2, 1}},
        {"RGB 48 at depth 12", TcFmtRgb48, 12, 1, 1, Samples16({4095, 16, 0}), {0, 1, 255}},
        {"YUV 4:1:1 grey",
         TcFmtYuv411,
         8,
         4,
         1,
         {128, 10, 20, 128, 30, 40},
         {10, 10, 10, 20, 20, 20, 30, 30, 30, 40, 40, 40}},
        {"YUV 4:2:2 pair", TcFmtYuv422, 8, 2, 1, {128, 200, 128, 50}, {200, 200, 200, 50, 50, 50}},
        {"YUV 4:2:2 colour",
         TcFmtYuv422,
         8,
         2,
         1,
         {128, 100, 228, 100},
         {100, 30, 237, 100, 30, 237}},
        {"YUV 4:4:4 takes the first U and V",
         TcFmtYuv444,
         8,
         2,
         1,
         {128, 90, 128, 0, 60, 255},
         {90, 90, 90, 60, 60, 60}},
        {"BGR 24", TcFmtBgr24, 8, 1, 1, {1, 2, 3}, {1, 2, 3}},
        {"RGBA 32", TcFmtRgba32, 8, 1, 1, {1, 2, 3, 4}, {3, 2, 1}},
        {"BGRA 32", TcFmtBgra32, 8, 1, 1, {1, 2, 3, 4}, {1, 2, 3}},
    };
}

TEST(LiveConversion, EveryFormatShowsTheExpectedPixels)
{
    for (ConversionCase& row : ConversionCases()) {
        SCOPED_TRACE(row.name);
        sTcFrame frame = FrameOver(row.input, row.format, row.width, row.height, row.bitDepth);
        const bool colour = IsColourDisplay(row.format);
        const std::size_t stride = DisplayStride(row.width, colour);
        // 0xEE marks a byte as unwritten, which is how the padding check below notices a stray
        // write; no expected pixel has that value.
        std::vector<std::uint8_t> display(stride * row.height, 0xEE);
        ASSERT_TRUE(ConvertForDisplay(frame, {display.data(), stride}));
        const std::vector<std::uint8_t> first(display.begin(),
                                              display.begin() + row.firstRow.size());
        EXPECT_EQ(first, row.firstRow);
        // Padding bytes are the display's own: never written.
        for (std::size_t i = row.firstRow.size(); i < stride; ++i)
            EXPECT_EQ(display[i], 0xEE) << "padding byte " << i;
    }
}

TEST(LiveConversion, ForceMonoUsesTheEyeWeights)
{
    // One pure pixel each of red, green and blue. The weights 0.299, 0.587 and 0.114 of 255 give
    // 76.2, 149.7 and 29.1, and the fraction is cut, not rounded, so green gives 149.
    std::vector<std::uint8_t> input = {255, 0, 0, 0, 255, 0, 0, 0, 255};
    sTcFrame frame = FrameOver(input, TcFmtRgb24, 3, 1);
    std::vector<std::uint8_t> display(DisplayStride(3, true));
    const DisplayTarget target{display.data(), display.size()};
    ASSERT_TRUE(ConvertForDisplay(frame, target));
    ForceMono(target, 3, 1);
    EXPECT_EQ(std::vector<std::uint8_t>(display.begin(), display.begin() + 9),
              (std::vector<std::uint8_t>{76, 76, 76, 149, 149, 149, 29, 29, 29}));
}

TEST(LiveConversion, AFrameShorterThanItsGeometryIsNotRead)
{
    for (eTcImageFormat format : {TcFmtMono8, TcFmtMono16, TcFmtBayer16, TcFmtRgb48, TcFmtYuv411}) {
        SCOPED_TRACE(format);
        std::vector<std::uint8_t> input(64, 7);
        sTcFrame frame = FrameOver(input, format, 8, 8, 12); // needs at least 64 bytes
        // One byte short of the geometry: 63 for Mono8, 127 for Mono16. The latter is more than
        // the vector holds, so a conversion that read first and checked later would run past its
        // end.
        frame.ImageSize = static_cast<std::uint32_t>(ImageBytes(format, 8, 8) - 1);
        std::vector<std::uint8_t> display(DisplayStride(8, true) * 8, 0xEE);
        EXPECT_FALSE(ConvertForDisplay(frame, {display.data(), DisplayStride(8, true)}));
        EXPECT_EQ(display, std::vector<std::uint8_t>(display.size(), 0xEE));
        HistogramBins bins;
        // The nines show that the counts are reset even when the frame is turned away; otherwise
        // old counts would pass for this frame's.
        bins.fill(9);
        CountHistogram(frame, bins);
        EXPECT_EQ(bins, HistogramBins{});
    }
    // A geometry whose size wraps 32 bits is "too large", not small.
    EXPECT_GT(ImageBytes(TcFmtRgb48, 0xFFFFFFFFu, 0xFFFFFFFFu), std::uint64_t{UINT32_MAX});
}

TEST(LiveStatus, TheLineGivesTheRateToOneDecimalAndCountsLostFrames)
{
    // 29.96 rounds up to 30.0 and 7.24 down to 7.2. A count of 1 takes the singular, while 0 is
    // plural.
    const struct {
        double rate;
        std::uint64_t lost;
        const char* line;
    } cases[] = {
        {30.0, 2, "30.0 fps, 2 frames lost"},
        {29.96, 1, "30.0 fps, 1 frame lost"},
        {0.0, 0, "0.0 fps, 0 frames lost"},
        {7.24, 123456, "7.2 fps, 123456 frames lost"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CFinderFrame::StatusLine(c.rate, c.lost).toStdString(), c.line) << c.line;
}

TEST(LiveHistogram, AFlatGreyFrameHasOneSpikeAtItsLevel)
{
    std::vector<std::uint8_t> grey(64 * 48, 100);
    const sTcFrame frame = FrameOver(grey, TcFmtMono8, 64, 48);
    HistogramBins bins;
    CountHistogram(frame, bins);
    EXPECT_EQ(bins[100], 64u * 48u);
    const int width = CHistFrame::kClientWidth;
    const int height = CHistFrame::kClientHeight;
    const std::vector<PlotPoint> plot = HistogramPlot(bins, width, height);
    // One starting point, then one per level, so level i is at plot[i + 1]. y counts down from the
    // top, which makes `height` the base line where an empty bin lies.
    ASSERT_EQ(plot.size(), 257u);
    for (std::size_t i = 0; i < 256; ++i) {
        const PlotPoint& point = plot[i + 1];
        EXPECT_EQ(point.x, static_cast<int>(i) * width / 256);
        if (i == 100)
            EXPECT_LE(point.y, 2) << "the spike reaches nearly the top";
        else
            EXPECT_EQ(point.y, height) << "bin " << i;
    }
    // This is 100 * width / 256 in whole pixels. The histogram window's test looks for the spike
    // in the same column.
    EXPECT_EQ(plot[101].x, 91);
    // A bin with fewer pixels than one plot pixel still shows.
    bins[3] = 1;
    // Level 3 is plot[4]. Its single pixel against the 3072 of level 100 would scale to nothing,
    // so it is raised to a height of one.
    EXPECT_EQ(HistogramPlot(bins, width, height)[4].y, height - 1);
    EXPECT_TRUE(HistogramPlot(bins, 0, height).empty());
    EXPECT_TRUE(HistogramPlot(bins, width, 0).empty());
}

TEST(LiveHistogram, SixteenBitFramesCountAtTheirDepthAndColourNotAtAll)
{
    std::vector<std::uint8_t> full = Samples16({4095, 4095, 4095, 4095});
    HistogramBins bins;
    CountHistogram(FrameOver(full, TcFmtMono16, 2, 2, 12), bins);
    EXPECT_EQ(bins[255], 4u);
    std::vector<std::uint8_t> rgb(12, 100);
    // `bins` still holds the four from before, so this also shows that a colour frame clears the
    // counts instead of leaving them.
    CountHistogram(FrameOver(rgb, TcFmtRgb24, 2, 2), bins);
    EXPECT_EQ(bins, HistogramBins{});
}

// Reads a one-strip-per-row TIFF back with libtiff.
struct ReadTiff {
    std::uint32_t width = 0, height = 0;
    std::uint16_t bits = 0, samples = 0, photometric = 0;
    std::vector<std::uint8_t> rows;
};

bool Read(const QString& path, ReadTiff& out)
{
    TIFF* tiff = TIFFOpen(path.toLocal8Bit().constData(), "r");
    if (!tiff)
        return false;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &out.width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &out.height);
    // The defaulted call fills in the standard value, 1 for both tags, if the file leaves them
    // out.
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &out.bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &out.samples);
    TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &out.photometric);
    // Bytes of one decoded row. libtiff hands 16-bit samples over in the machine's byte order, so
    // a test can copy them straight into a uint16_t.
    const auto line = static_cast<std::size_t>(TIFFScanlineSize(tiff));
    out.rows.resize(line * out.height);
    for (std::uint32_t row = 0; row < out.height; ++row)
        TIFFReadScanline(tiff, out.rows.data() + row * line, row, 0);
    TIFFClose(tiff);
    return true;
}

TEST(LiveSave, AMono16FrameAtDepth12IsSavedAtFull16Bits)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("mono.tif"));
    std::vector<std::uint8_t> data = Samples16({4095, 16, 0, 1});
    ASSERT_TRUE(SaveFrameAsTiff(FrameOver(data, TcFmtMono16, 2, 2, 12), path));
    ReadTiff tiff;
    ASSERT_TRUE(Read(path, tiff));
    EXPECT_EQ(tiff.width, 2u);
    EXPECT_EQ(tiff.height, 2u);
    EXPECT_EQ(tiff.bits, 16);
    EXPECT_EQ(tiff.samples, 1);
    EXPECT_EQ(tiff.photometric, PHOTOMETRIC_MINISBLACK);
    std::uint16_t first = 0;
    std::memcpy(&first, tiff.rows.data(), 2);
    // The 12 significant bits move to the top of the 16: 4095 << 4 is 65520.
    EXPECT_EQ(first, 65520);
}

TEST(LiveSave, BgrAndRgbOfOneSceneGiveTheSameTiffAndYuvNone)
{
    QTemporaryDir folder;
    std::vector<std::uint8_t> rgb = {10, 20, 30, 40, 50, 60};
    // The same two pixels as `rgb`, with the bytes of each in reverse. The TIFF has red first, so
    // the BGR frame has to be swapped on its way to the file.
    std::vector<std::uint8_t> bgr = {30, 20, 10, 60, 50, 40};
    const QString rgbPath = folder.filePath(QStringLiteral("rgb.tif"));
    const QString bgrPath = folder.filePath(QStringLiteral("bgr.tif"));
    ASSERT_TRUE(SaveFrameAsTiff(FrameOver(rgb, TcFmtRgb24, 2, 1), rgbPath));
    ASSERT_TRUE(SaveFrameAsTiff(FrameOver(bgr, TcFmtBgr24, 2, 1), bgrPath));
    ReadTiff fromRgb, fromBgr;
    ASSERT_TRUE(Read(rgbPath, fromRgb));
    ASSERT_TRUE(Read(bgrPath, fromBgr));
    EXPECT_EQ(fromRgb.rows, rgb);
    EXPECT_EQ(fromBgr.rows, rgb);
    EXPECT_EQ(fromBgr.photometric, PHOTOMETRIC_RGB);
    // A failed save keeps what was there.
    std::vector<std::uint8_t> yuv = {128, 1, 128, 2};
    // Aimed at the path that already holds the RGB picture: the read after it has to find the same
    // bytes there.
    EXPECT_FALSE(SaveFrameAsTiff(FrameOver(yuv, TcFmtYuv422, 2, 1), rgbPath));
    ASSERT_TRUE(Read(rgbPath, fromRgb));
    EXPECT_EQ(fromRgb.rows, rgb);
}

// Reads a little-endian field, as BMP headers have them. The top byte is made unsigned before the
// shift because 0xFF << 24 does not fit an int, and the height of -3 has such a byte.
std::uint32_t Le32(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
           static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

TEST(LiveSave, AGreyPictureSixPixelsWideHasTwentyByteRowsInItsBmp)
{
    const std::uint32_t width = 6, height = 3;
    std::vector<std::uint8_t> grey(DisplayStride(width, false) * height);
    for (std::size_t i = 0; i < grey.size(); ++i)
        grey[i] = static_cast<std::uint8_t>(i);
    std::vector<std::uint8_t> file;
    // Six grey pixels become 24-bit ones: 6 * 3 = 18 bytes, padded to a multiple of four, 20.
    // Ahead of the rows come 54 bytes, the 14-byte file header and the 40-byte info header.
    ASSERT_TRUE(BmpFile({grey.data(), width, height, DisplayStride(width, false), false}, file));
    ASSERT_EQ(file.size(), 54u + 20u * height);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    EXPECT_EQ(Le32(file, 2), 54u + 60u);
    EXPECT_EQ(Le32(file, 10), 54u);
    EXPECT_EQ(Le32(file, 18), width);
    // A negative height means the top row comes first, so row 1 of the picture is also the second
    // row in the file.
    EXPECT_EQ(static_cast<std::int32_t>(Le32(file, 22)), -3);
    EXPECT_EQ(file[28], 24);
    EXPECT_EQ(Le32(file, 34), 60u);
    // Row 1 starts at 54 + 20: its grey bytes thrice each, then 2 padding bytes.
    const std::size_t row1 = 54 + 20;
    const std::uint8_t firstGrey = grey[DisplayStride(width, false)];
    EXPECT_EQ(file[row1], firstGrey);
    EXPECT_EQ(file[row1 + 2], firstGrey);
    EXPECT_EQ(file[row1 + 3], firstGrey + 1);
    EXPECT_EQ(file[row1 + 18], 0);
    EXPECT_EQ(file[row1 + 19], 0);
}

class LiveWindowTest : public ShellTest {
protected:
    sTcCameraInfo info{};
};

TEST_F(LiveWindowTest, FiftyPercentOfA640By480CameraGivesA320By240Client)
{
    // No camera behind the window: its start fails and says so.
    auto* live = new CFinderFrame(main, nullptr, 640, 480);
    ASSERT_TRUE(live->Create(&info));
    live->Show(QIcon());
    Pump();
    EXPECT_EQ(live->widget()->size(), QSize(640, 480));
    // Entry 5 of the zoom commands halves both sides. The size is read after Pump, once the
    // window's pending messages are handled.
    live->OnCommand(kCommandZoomFirst + 5);
    Pump();
    EXPECT_EQ(live->widget()->size(), QSize(320, 240));
    EXPECT_EQ(live->CheckedZoom(), kCommandZoomFirst + 5);
    ASSERT_FALSE(boxes.empty());
    EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("Failed to talk to the camera : ")));
    live->DestroyNow();
    Pump();
}

TEST_F(LiveWindowTest, ABayer16FrameForTheSaveIsNotShownSoItsDataStaysWhole)
{
    auto* live = new CFinderFrame(main, nullptr, 4, 4);
    ASSERT_TRUE(live->Create(&info));
    live->Show(QIcon());
    Pump();
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("bayer.tif"));
    SetSavePathAsker([&](QWidget*, const QString&, const QString&) { return path; });
    const std::vector<std::uint16_t> mosaic = Mosaic(4, 4, 3200, 1600, 800);
    // Shown first, then saved: the first pass leaves the converted picture that the BMP save uses
    // after the loop.
    for (bool save : {false, true}) {
        SCOPED_TRACE(save ? "saved" : "shown");
        // Fresh samples for each pass, because showing a frame packs them in place and the
        // comparison below needs them whole at the start.
        std::vector<std::uint8_t> data = Bytes16(mosaic);
        sTcFrame& record = live->Record(0);
        record = FrameOver(data, TcFmtBayer16, 4, 4, 12);
        // Has to follow the assignment above, which replaces the whole record and zeroes Context.
        record.Context[0] = live;
        if (save)
            live->OnCommand(kCommandSaveTiff);
        live->View()->ClearPending();
        const std::uint64_t shown = live->DisplayedFrames();
        // Posted, so the frame is handled inside Pump: the record and its data must still exist
        // there.
        PostMessage<LiveRefreshMessage>(live, {&record});
        Pump();
        EXPECT_EQ(live->DisplayedFrames(), shown + (save ? 0 : 1));
        EXPECT_EQ(data == Bytes16(mosaic), save) << "a shown Bayer 16 frame is packed in place";
    }
    // The shown picture as BMP: blue, green, red of the shown frame.
    const QString bmpPath = folder.filePath(QStringLiteral("shown.bmp"));
    SetSavePathAsker([&](QWidget*, const QString&, const QString&) { return bmpPath; });
    live->OnCommand(kCommandSaveBmp);
    // The asker refers to the local `bmpPath`, so it is removed once the save is done. The BMP is
    // written during the command itself, with no Pump needed before the file is opened.
    SetSavePathAsker({});
    QFile bmp(bmpPath);
    ASSERT_TRUE(bmp.open(QIODevice::ReadOnly));
    const QByteArray bytes = bmp.readAll();
    ASSERT_EQ(bytes.size(), 54 + 4 * 12);
    EXPECT_EQ(bytes.mid(54 + 12 + 3, 3), QByteArray("\x32\x64\xC8", 3)); // 50, 100, 200
    EXPECT_FALSE(live->IsBusy());

    ReadTiff tiff;
    ASSERT_TRUE(Read(path, tiff));
    ASSERT_EQ(tiff.samples, 3);
    ASSERT_EQ(tiff.bits, 16);
    std::uint16_t pixel[3];
    std::memcpy(pixel, tiff.rows.data() + 6 * 5, sizeof pixel); // row 1, column 1
    // The TIFF has red first, where the BMP has blue first. The 12-bit values are widened to 16
    // bits: 3200 << 4 is 51200.
    EXPECT_EQ(pixel[0], 3200 << 4);
    EXPECT_EQ(pixel[1], 1600 << 4);
    EXPECT_EQ(pixel[2], 800 << 4);
    // The one kind of box accepted first is the failed start of a window without a camera.
    EXPECT_TRUE(boxes.empty() || boxes[0].text.startsWith(QStringLiteral("Failed to talk")));
    // The record still points at the samples of the last pass, which ended with the loop, so it is
    // emptied before the window is destroyed.
    live->Record(0) = sTcFrame{};
    live->DestroyNow();
    Pump();
}

TEST_F(LiveWindowTest, NothingToSaveWithoutAPictureOrALiveView)
{
    auto* live = new CFinderFrame(main, nullptr, 64, 48);
    ASSERT_TRUE(live->Create(&info));
    live->Show(QIcon());
    Pump();
    int asked = 0;
    SetSavePathAsker([&](QWidget*, const QString&, const QString&) {
        ++asked;
        return QString();
    });
    live->OnCommand(kCommandSaveBmp); // no frame converted yet
    SetSavePathAsker({});
    // With no picture to save, the command ends before the user is asked for a path.
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(live->IsBusy());
    live->DestroyNow();
    Pump();

    // Drops the box from the window's failed start, so that the count below covers the tool's own
    // message.
    boxes.clear();
    main->ShowSaveNextDialog(); // no current camera, so no live view
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, QStringLiteral("Error!"));
    EXPECT_EQ(boxes[0].text,
              QStringLiteral(
                  "You need to start streaming from one of the open camera to use this tool."));
    EXPECT_EQ(main->SaveNextDialog(), nullptr);
}

TEST_F(LiveWindowTest, TheHistogramWindowPlotsItsSpikeInBlue)
{
    auto* histogram = new CHistFrame(main);
    ASSERT_TRUE(histogram->Create(&info));
    histogram->Show(QIcon());
    Pump();
    ASSERT_EQ(histogram->View()->size(),
              QSize(CHistFrame::kClientWidth, CHistFrame::kClientHeight));
    std::vector<std::uint8_t> grey(32 * 32, 100);
    histogram->Count(FrameOver(grey, TcFmtMono8, 32, 32));
    // grab() paints the widget into a pixmap at once, without waiting for a paint on the screen.
    const QImage plot = histogram->View()->grab().toImage();
    // Column 91 is level 100, and row 10 is near the top, where the spike alone reaches. Column 40
    // belongs to a lower, empty level and keeps the white ground.
    EXPECT_EQ(plot.pixelColor(91, 10), QColor(0, 0, 200));
    EXPECT_EQ(plot.pixelColor(40, 10), QColor(Qt::white));
    histogram->DestroyNow();
    Pump();
}

} // namespace
} // namespace orvisto::test
