// Frames to PNM files: the header and samples each format gives, and frames
// whose fields do not add up are refused.
#include "FrameImage.h"

#include <gtest/gtest.h>

namespace cli {
namespace {

using Bytes = std::vector<uint8_t>;

// Builds frames over small byte vectors, passes them to FrameToPnm and compares the PNM header,
// samples and file extension, or expects a refusal. A frame does not own its pixels: ImageBuffer
// points into the caller's vector, which must outlive the frame and keep its size. Tests that need
// inconsistent fields start from a consistent frame and overwrite one. The last test covers the
// bytes per pixel that belong to a format name.
sTcFrame MakeFrame(eTcImageFormat format, uint32_t width, uint32_t height, uint32_t bitDepth,
                   Bytes& bytes)
{
    sTcFrame frame{};
    frame.Format = format;
    frame.Width = width;
    frame.Height = height;
    frame.BitDepth = bitDepth;
    frame.ImageBuffer = bytes.data();
    frame.ImageBufferSize = static_cast<uint32_t>(bytes.size());
    frame.ImageSize = static_cast<uint32_t>(bytes.size());
    return frame;
}

// The same bytes `count` times.
Bytes Repeat(const Bytes& bytes, size_t count)
{
    Bytes out;
    for (size_t i = 0; i < count; ++i)
        out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}

TEST(FrameImage, EachFormatGivesItsHeaderAndSamples)
{
    // PNM holds 16-bit samples with the high byte first, while the frames have the low byte first.
    // Widening shifts a sample to the top of 16 bits: 10-bit 0x03E8 becomes 0xFA00, 12-bit 0x0FFF
    // becomes 0xFFF0.
    struct Case {
        const char* what;
        eTcImageFormat format;
        uint32_t width, height, bitDepth;
        // Yuv rows start with a chroma byte. 4:2:2 goes U Y V Y, and 4:1:1 goes U Y Y V Y Y, six
        // bytes for four pixels. A width of 3 therefore ends after five bytes, with the third
        // pixel's Y as the last. Chroma of 128 is neutral and leaves R = G = B = Y.
        Bytes in;
        const char* header;
        // In the clipped row V is 255, which pushes red past 255, where it is held, and pulls
        // green down to 11. U is neutral, so blue keeps the Y of 100.
        Bytes samples;
    } cases[] = {
        {"mono 8", TcFmtMono8, 2, 1, 8, {10, 200}, "P5\n2 1\n255\n", {10, 200}},
        // Each colour's samples equal: every interpolated pixel has them.
        {"bayer 8 coloured, red-green-blue order",
         TcFmtBayer8,
         4,
         2,
         8,
         {200, 100, 200, 100, 100, 50, 100, 50},
         "P6\n4 2\n255\n",
         Repeat({200, 100, 50}, 8)},
        {"10-bit bayer coloured and widened",
         TcFmtBayer16,
         3,
         2,
         10,
         {0x00, 0x02, 0xE8, 0x03, 0x00, 0x02, 0x04, 0x00, 0x00, 0x02, 0x04, 0x00},
         "P6\n3 2\n65535\n",
         Repeat({0xFA, 0x00, 0x80, 0x00, 0x01, 0x00}, 6)},
        {"bayer 8 narrower than 3 stays a mosaic",
         TcFmtBayer8,
         2,
         2,
         8,
         {1, 2, 3, 4},
         "P5\n2 2\n255\n",
         {1, 2, 3, 4}},
        {"12-bit mono widened, big-endian",
         TcFmtMono16,
         1,
         1,
         12,
         {0xFF, 0x0F},
         "P5\n1 1\n65535\n",
         {0xFF, 0xF0}},
        {"10-bit bayer widened",
         TcFmtBayer16,
         1,
         1,
         10,
         {0xFF, 0x03},
         "P5\n1 1\n65535\n",
         {0xFF, 0xC0}},
        {"rgb 24", TcFmtRgb24, 1, 1, 8, {1, 2, 3}, "P6\n1 1\n255\n", {1, 2, 3}},
        {"bgr 24 to rgb", TcFmtBgr24, 1, 1, 8, {1, 2, 3}, "P6\n1 1\n255\n", {3, 2, 1}},
        {"rgba 32 loses alpha", TcFmtRgba32, 1, 1, 8, {1, 2, 3, 4}, "P6\n1 1\n255\n", {1, 2, 3}},
        {"bgra 32 to rgb", TcFmtBgra32, 1, 1, 8, {1, 2, 3, 4}, "P6\n1 1\n255\n", {3, 2, 1}},
        {"rgb 48 widened",
         TcFmtRgb48,
         1,
         1,
         12,
         {1, 0, 2, 0, 0xFF, 0x0F},
         "P6\n1 1\n65535\n",
         {0x00, 0x10, 0x00, 0x20, 0xFF, 0xF0}},
        {"yuv 4:2:2 grey pair",
         TcFmtYuv422,
         2,
         1,
         8,
         {128, 200, 128, 50},
         "P6\n2 1\n255\n",
         {200, 200, 200, 50, 50, 50}},
        {"yuv 4:2:2 colour, clipped",
         TcFmtYuv422,
         2,
         1,
         8,
         {128, 100, 255, 100},
         "P6\n2 1\n255\n",
         {255, 11, 100, 255, 11, 100}},
        {"yuv 4:1:1",
         TcFmtYuv411,
         4,
         1,
         8,
         {128, 10, 20, 128, 30, 40},
         "P6\n4 1\n255\n",
         {10, 10, 10, 20, 20, 20, 30, 30, 30, 40, 40, 40}},
        {"yuv 4:1:1 cut by the frame's end",
         TcFmtYuv411,
         3,
         1,
         8,
         {128, 10, 20, 128, 30},
         "P6\n3 1\n255\n",
         {10, 10, 10, 20, 20, 20, 30, 30, 30}},
        {"yuv 4:4:4", TcFmtYuv444, 1, 1, 8, {128, 77, 128}, "P6\n1 1\n255\n", {77, 77, 77}},
    };
    // By reference, as the frame points into the row's own input bytes.
    for (auto& c : cases) {
        sPnmImage image;
        sTcFrame frame = MakeFrame(c.format, c.width, c.height, c.bitDepth, c.in);
        // The 16-bit mosaic starts green, red and the 8-bit one red, green. The wrong pattern
        // would swap colours in the expected samples.
        frame.BayerPattern = c.format == TcFmtBayer16 ? TcBayerGRBG : TcBayerRGGB;
        ASSERT_TRUE(FrameToPnm(frame, image)) << c.what;
        EXPECT_EQ(image.header, c.header) << c.what;
        EXPECT_EQ(image.samples, c.samples) << c.what;
        EXPECT_STREQ(image.extension, c.header[1] == '5' ? "pgm" : "ppm") << c.what;
    }
}

TEST(FrameImage, BayerFramesOfAnUnknownPatternStayMosaics)
{
    Bytes bytes{1, 2, 3, 4, 5, 6};
    sTcFrame frame = MakeFrame(TcFmtBayer8, 3, 2, 8, bytes);
    // Not one of the known patterns. At 3 by 2 the frame is large enough to be coloured, so the
    // pattern alone is what keeps it a mosaic.
    frame.BayerPattern = 4;
    sPnmImage image;
    ASSERT_TRUE(FrameToPnm(frame, image));
    EXPECT_EQ(image.header, "P5\n3 2\n255\n");
    EXPECT_EQ(image.samples, bytes);
}

TEST(FrameImage, FramesThatDoNotAddUpAreRefused)
{
    // 16 bytes are exactly 4 x 2 samples of two bytes, or 4 x 4 of one, so each frame below fails
    // for one reason alone.
    Bytes bytes(16);
    sPnmImage image;
    sTcFrame shortFrame = MakeFrame(TcFmtMono16, 4, 2, 12, bytes);
    // One byte less than the 16 that the dimensions need.
    shortFrame.ImageSize = 15;
    EXPECT_FALSE(FrameToPnm(shortFrame, image));
    sTcFrame overstated = MakeFrame(TcFmtMono8, 4, 4, 8, bytes);
    overstated.ImageSize = 17; // more than the buffer holds
    EXPECT_FALSE(FrameToPnm(overstated, image));
    EXPECT_FALSE(FrameToPnm(MakeFrame(99, 4, 4, 8, bytes), image));
    EXPECT_FALSE(FrameToPnm(MakeFrame(TcFmtMono8, 0, 4, 8, bytes), image));
    // 0x10000 x 0x10000 is 2^32, which wraps to 0 in 32 bits; a size check done in that width
    // would find 16 bytes plenty.
    EXPECT_FALSE(FrameToPnm(MakeFrame(TcFmtMono8, 0x10000, 0x10000, 8, bytes), image));
}

TEST(FrameImage, BufferSizesFollowThePixelFormatName)
{
    // The count is doubled because 4:1:1 takes 1.5 bytes a pixel, which becomes a whole 3. Mono8
    // gives 2 and Rgb48, with six bytes, 12.
    EXPECT_EQ(DoubleBytesPerPixel("Mono8"), 2u);
    EXPECT_EQ(DoubleBytesPerPixel("Yuv411"), 3u);
    EXPECT_EQ(DoubleBytesPerPixel("Rgb48"), 12u);
    // An unknown name gives 0, which no real format can have.
    EXPECT_EQ(DoubleBytesPerPixel("Nonsense"), 0u);
}

} // namespace
} // namespace cli
