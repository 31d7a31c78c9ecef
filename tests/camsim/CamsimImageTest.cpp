// Test images: every pixel format gives a frame of the size the format
// implies, and the pattern moves and carries the frame counter.
#include "ImageSource.h"
#include "PixelFormats.h"

#include <gtest/gtest.h>

namespace camsim {
namespace {

// Renders frames in memory and checks their size for each listed format, the moving pattern with
// its counter box, and which formats are offered for given inquiry bits and depth. renderFrame
// fills the caller's vector from a Geometry and a frame counter, and answers false for a pixel
// format it does not know.
TEST(CamsimImage, EveryFormatRendersItsFrameSize)
{
    struct Case {
        std::uint32_t code;
        double bytesPerPixel;
    } cases[] = {
        {0x01080001, 1}, {0x01100003, 2},   {0x01100005, 2}, {0x01080008, 1}, {0x01080009, 1},
        {0x0108000A, 1}, {0x0108000B, 1},   {0x0110000C, 2}, {0x0110000D, 2}, {0x0110000E, 2},
        {0x0110000F, 2}, {0x01100010, 2},   {0x01100011, 2}, {0x01100012, 2}, {0x01100013, 2},
        {0x02180014, 3}, {0x02180015, 3},   {0x02200016, 4}, {0x02200017, 4}, {0x02300018, 6},
        {0x0230001A, 6}, {0x020C001E, 1.5}, {0x0210001F, 2}, {0x02180020, 3},
    };
    for (const auto& c : cases) {
        // The widths are divisible by 4, by 2 only, and odd. At 1.5 bytes per pixel, 67 x 10
        // pixels must take 1005 bytes; rounding each line up to whole bytes would give 1010.
        for (std::uint32_t width : {64u, 66u, 67u}) {
            Geometry g;
            g.pixelFormat = c.code;
            g.width = width;
            g.height = 10;
            std::vector<std::uint8_t> frame;
            ASSERT_TRUE(renderFrame(g, 3, frame)) << std::hex << c.code;
            EXPECT_EQ(frame.size(), static_cast<std::size_t>(width * 10 * c.bytesPerPixel))
                << std::hex << c.code;
        }
    }
    Geometry unknown;
    unknown.pixelFormat = 0x12345678;
    std::vector<std::uint8_t> frame;
    EXPECT_FALSE(renderFrame(unknown, 0, frame));
}

TEST(CamsimImage, PatternMovesAndShowsTheCounter)
{
    Geometry g;
    g.pixelFormat = 0x01080001;
    g.width = 200;
    g.height = 100;
    std::vector<std::uint8_t> a, b, c;
    renderFrame(g, 1, a);
    renderFrame(g, 2, b);
    renderFrame(g, 1, c);
    // The same geometry and counter must give the same bytes, so nothing carries over from the
    // frame rendered in between.
    EXPECT_EQ(a, c);
    // Column 150 of row 50 lies outside the counter area compared below, which ends at column 100
    // and row 28, so the bare pattern shows here.
    EXPECT_EQ(a[150 + 50 * 200], patternValue(g, 1, 150, 50));
    EXPECT_NE(a[150 + 50 * 200], b[150 + 50 * 200]);
    // The counter box differs between frames 1 and 2 (its last digit).
    bool counterDiffers = false;
    for (std::uint32_t y = 0; y < 28; ++y)
        for (std::uint32_t x = 0; x < 100; ++x)
            counterDiffers |= a[x + y * 200] != b[x + y * 200];
    EXPECT_TRUE(counterDiffers);
}

TEST(CamsimImage, OfferedFormatsFollowInquiryAndDepth)
{
    // At the same depth, bit 3 offers 0x01100005 but not 0x01100003. Bit 17 offers its format at
    // depth 12 and not at 10, so a set bit alone is not enough.
    EXPECT_TRUE(formatOffered(0x01100005, 1u << 3, 0, 12));
    EXPECT_FALSE(formatOffered(0x01100003, 1u << 3, 0, 12));
    EXPECT_TRUE(formatOffered(0x01100011, 1u << 17, 0, 12));
    EXPECT_FALSE(formatOffered(0x01100011, 1u << 17, 0, 10));
    EXPECT_TRUE(formatOffered(0x02180020, 0, 1, 8));
}

} // namespace
} // namespace camsim
