// Bayer interpolation through the export: the worked example, the frames it
// refuses, and equality with the pass-by-pass reference over every pattern,
// sample size and output layout.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "BayerReference.h"
#include "tessra.h"

namespace {

using test::sMosaic;
using test::sPlanes;

// Where the three planes go: one shared buffer with the planes at sample
// offsets, or three buffers of their own.
struct sLayout {
    const char* name;
    // Samples skipped after each one of a plane, so neighbours lie pixelPadding + 1 apart.
    uint32_t pixelPadding;
    uint32_t linePadding;
    bool shared;
    size_t offset[3]; // red, green, blue, in samples, when shared; at most pixelPadding
};

constexpr sLayout kPlanar{"planar", 0, 0, false, {}};
constexpr sLayout kBgr{"blue-green-red", 2, 0, true, {2, 1, 0}};

constexpr sLayout kLayouts[] = {
    kPlanar,
    {"planar, padded lines", 0, 5, false, {}},
    kBgr,
    {"red-green-blue, padded lines", 2, 3, true, {0, 1, 2}},
    {"four samples a pixel", 3, 1, true, {2, 1, 0}},
    {"spread planes", 1, 2, false, {}},
};

// Unshared layouts use all three vectors; a shared one leaves two empty, and those compare equal.
template <typename T>
struct sOutput {
    std::vector<T> buffers[3]; // one when shared
};

// In samples, not bytes: width 6, pixel padding 2 and line padding 4 give 6 * 3 + 4 = 22.
size_t LineStride(const sMosaic& m, const sLayout& l)
{
    return size_t(m.width) * (l.pixelPadding + 1) + l.linePadding;
}

// Fills the buffers, padding included, with the sentinel, so that a sample nobody writes can be
// told from a result.
template <typename T>
sOutput<T> Blank(const sMosaic& m, const sLayout& l, T sentinel)
{
    sOutput<T> out;
    const size_t samples = LineStride(m, l) * size_t(m.height);
    for (int b = 0; b < (l.shared ? 1 : 3); ++b)
        out.buffers[b].assign(samples, sentinel);
    return out;
}

template <typename T>
T* PlaneStart(sOutput<T>& out, const sLayout& l, int plane)
{
    return l.shared ? out.buffers[0].data() + l.offset[plane] : out.buffers[plane].data();
}

// The buffers as the reference planes would leave them.
template <typename T>
sOutput<T> Expected(const sMosaic& m, const sLayout& l, T sentinel)
{
    // Starting from a blank keeps the sentinel in the gaps, so comparing whole buffers also checks
    // the padding.
    sOutput<T> out = Blank(m, l, sentinel);
    const sPlanes planes = test::ReferenceInterpolate(m);
    const std::vector<uint32_t>* values[3] = {&planes.red, &planes.green, &planes.blue};
    for (int p = 0; p < 3; ++p) {
        T* start = PlaneStart(out, l, p);
        for (int y = 0; y < m.height; ++y)
            for (int x = 0; x < m.width; ++x)
                start[y * LineStride(m, l) + size_t(x) * (l.pixelPadding + 1)] =
                    static_cast<T>((*values[p])[size_t(y) * m.width + x]);
    }
    return out;
}

// Runs the export on a copy of the mosaic narrowed to T, so samples must fit T and format must
// match it. The frame's size fields stay 0 and the frames are still expected to be coloured, so 0
// must not act as a limit. The status is 0 for refused frames too; only the buffers tell whether
// anything was written.
template <typename T>
sOutput<T> Interpolate(const sMosaic& m, const sLayout& l, T sentinel, eTcImageFormat format)
{
    std::vector<T> samples(m.samples.begin(), m.samples.end());
    sTcFrame frame{};
    frame.ImageBuffer = samples.data();
    frame.Width = uint32_t(m.width);
    frame.Height = uint32_t(m.height);
    frame.Format = format;
    frame.BayerPattern = m.pattern;
    sOutput<T> out = Blank(m, l, sentinel);
    EXPECT_EQ(TcUtilityColorInterpolate(&frame, PlaneStart(out, l, 0), PlaneStart(out, l, 1),
                                        PlaneStart(out, l, 2), l.pixelPadding, l.linePadding),
              0u);
    return out;
}

// maximum must not exceed what the later sample type holds: 255 or 65535.
sMosaic RandomMosaic(int width, int height, uint32_t pattern, uint32_t maximum, std::mt19937& rng)
{
    sMosaic m{width, height, pattern, {}};
    std::uniform_int_distribution<uint32_t> value(0, maximum);
    for (int i = 0; i < width * height; ++i)
        m.samples.push_back(value(rng));
    return m;
}

// Equal to the reference, with the buffers prefilled by two different
// sentinels: a pixel left unwritten or a padding sample written shows up
// under at least one of them.
template <typename T>
void ExpectLikeReference(const sMosaic& m, const sLayout& l, const std::string& what)
{
    const eTcImageFormat format = sizeof(T) == 1 ? TcFmtBayer8 : TcFmtBayer16;
    // ~ works on int, so the cast is needed to get 255 or 65535. A pixel left out whose right
    // value is 0 passes with sentinel 0 but fails with the other.
    for (T sentinel : {T(0), T(~T(0))}) {
        sOutput<T> got = Interpolate(m, l, sentinel, format);
        sOutput<T> want = Expected(m, l, sentinel);
        // ASSERT_EQ leaves only this function, so the caller goes on to its next frame.
        for (int b = 0; b < 3; ++b)
            ASSERT_EQ(got.buffers[b], want.buffers[b]) << what << ", buffer " << b;
    }
}

std::string Describe(const sMosaic& m, int bits, const sLayout& l)
{
    return std::to_string(m.width) + "x" + std::to_string(m.height) + " pattern " +
           std::to_string(m.pattern) + ", " + std::to_string(bits) + "-bit, " + l.name;
}

// Widths 3 to 17 and heights 1 to 17 give 255 sizes; with the four extra ones, 259 sizes in four
// patterns and six layouts make 6216 cases for each sample type. Small sizes matter because the
// border passes depend on whether width and height are odd.
TEST(ColorInterpolate, MatchesTheReferenceOnRandomFrames)
{
    // The fixed seed repeats the same frames in each run with the same standard library.
    std::mt19937 rng(14);
    struct Size {
        int width, height;
    };
    std::vector<Size> sizes;
    for (int width = 3; width <= 17; ++width)
        for (int height = 1; height <= 17; ++height)
            sizes.push_back({width, height});
    // Wider than one run of the inner loops, and a long thin frame.
    for (Size size : {Size{131, 7}, Size{1100, 4}, Size{64, 33}, Size{3, 40}})
        sizes.push_back(size);
    for (Size size : sizes) {
        for (uint32_t pattern = 0; pattern < 4; ++pattern) {
            for (const sLayout& l : kLayouts) {
                const sMosaic m8 = RandomMosaic(size.width, size.height, pattern, 255, rng);
                ExpectLikeReference<uint8_t>(m8, l, Describe(m8, 8, l));
                const sMosaic m16 = RandomMosaic(size.width, size.height, pattern, 65535, rng);
                ExpectLikeReference<uint16_t>(m16, l, Describe(m16, 16, l));
            }
        }
    }
}

TEST(ColorInterpolate, WorkedExampleOfTheRedPlane)
{
    // Red at the even rows and columns of an RGGB mosaic; green and blue 0.
    sMosaic m{4, 4, TcBayerRGGB, std::vector<uint32_t>(16, 0)};
    // Indices are row * 4 + column, so these are (0, 0), (0, 2), (2, 0) and (2, 2).
    m.samples[0] = 10;
    m.samples[2] = 30;
    m.samples[8] = 50;
    m.samples[10] = 70;
    sOutput<uint8_t> out = Interpolate<uint8_t>(m, kPlanar, 0, TcFmtBayer8);
    const std::vector<uint8_t>& red = out.buffers[0];
    EXPECT_EQ(red[1 * 4 + 1], 40); // half(half(10, 50), half(30, 70))
    EXPECT_EQ(red[0 * 4 + 1], 10); // the top row repeats the sample at column 0
    // The reference must agree with the hand-worked numbers too, since the random test builds on
    // it.
    EXPECT_EQ(Expected<uint8_t>(m, kPlanar, 0).buffers[0], red);
}

TEST(ColorInterpolate, HeightOneGivesBlackOnceThePatternIsValid)
{
    sMosaic m{5, 1, TcBayerGRBG, {9, 9, 9, 9, 9}};
    sOutput<uint8_t> out = Interpolate<uint8_t>(m, kBgr, 0xEE, TcFmtBayer8);
    // Five pixels of three samples, with no line padding, are 15 samples.
    EXPECT_EQ(out.buffers[0], std::vector<uint8_t>(15, 0));
    // Pattern 4 must leave the sentinel even at height 1: the pattern check has to come before the
    // black row is written.
    m.pattern = 4;
    out = Interpolate<uint8_t>(m, kBgr, 0xEE, TcFmtBayer8);
    EXPECT_EQ(out.buffers[0], std::vector<uint8_t>(15, 0xEE));
}

// Each case starts from a frame that could be coloured and makes the call unusable. The expected
// status is 0 in all of them, so the untouched 0xEE bytes are the proof.
TEST(ColorInterpolate, FramesItCannotColourWriteNothing)
{
    std::vector<uint8_t> samples(64, 7);
    sTcFrame good{};
    good.ImageBuffer = samples.data();
    good.Width = 4;
    good.Height = 4;
    good.Format = TcFmtBayer8;
    good.BayerPattern = TcBayerBGGR;
    struct Case {
        const char* what;
        sTcFrame frame;
        bool nullPlane;
    } cases[] = {
        {"mono format", good, false},
        {"pattern 4", good, false},
        {"width 2", good, false},
        {"height 0", good, false},
        {"no image", good, false},
        {"null plane", good, true},
        {"buffer short of the mosaic", good, false},
        {"image short of the mosaic", good, false},
        {"buffer short of 16-bit samples", good, false},
    };
    // The indices follow the order of the table; case 5 needs no change here because nullPlane
    // acts at the call.
    cases[0].frame.Format = TcFmtMono8;
    cases[1].frame.BayerPattern = 4;
    cases[2].frame.Width = 2;
    cases[3].frame.Height = 0;
    cases[4].frame.ImageBuffer = nullptr;
    // One byte short: a 4x4 mosaic takes 16 bytes in 8-bit samples, and 32 in 16-bit ones, hence
    // 31 below.
    cases[6].frame.ImageBufferSize = 15;
    cases[7].frame.ImageSize = 15;
    cases[8].frame.Format = TcFmtBayer16;
    cases[8].frame.ImageBufferSize = 31;
    for (const Case& c : cases) {
        std::vector<uint8_t> planes(3 * 64, 0xEE);
        EXPECT_EQ(TcUtilityColorInterpolate(&c.frame, planes.data(), planes.data() + 64,
                                            c.nullPlane ? nullptr : planes.data() + 128, 0, 0),
                  0u)
            << c.what;
        EXPECT_EQ(planes, std::vector<uint8_t>(3 * 64, 0xEE)) << c.what;
    }
    uint8_t plane[16];
    EXPECT_EQ(TcUtilityColorInterpolate(nullptr, plane, plane, plane, 0, 0), 0u);
}

// A frame handed back unfilled may announce a larger geometry than its
// buffer holds; the buffer here ends where the mapping does.
TEST(ColorInterpolate, ReadsNothingPastTheFramesBuffer)
{
    // The second page is made inaccessible and the buffer ends right before it, so reading one
    // byte too far stops the test with a fault.
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    void* mapped =
        mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    auto* pages = static_cast<uint8_t*>(mapped);
    ASSERT_EQ(mprotect(pages + page, page, PROT_NONE), 0);
    constexpr uint32_t kBufferBytes = 2048;
    uint8_t* buffer = pages + page - kBufferBytes;
    memset(buffer, 7, kBufferBytes);
    sTcFrame frame{};
    frame.ImageBuffer = buffer;
    frame.ImageBufferSize = kBufferBytes;
    frame.Format = TcFmtBayer8;
    frame.BayerPattern = TcBayerRGGB;
    // 256x256 needs 65536 bytes and must be refused; 32x64 needs exactly 2048 and must be
    // coloured.
    struct Case {
        uint32_t width, height;
        bool coloured;
    } cases[] = {{256, 256, false}, {32, 64, true}};
    for (const Case& c : cases) {
        frame.Width = c.width;
        frame.Height = c.height;
        std::vector<uint8_t> planes(3 * size_t{c.width} * c.height, 0xEE);
        uint8_t* red = planes.data();
        EXPECT_EQ(TcUtilityColorInterpolate(&frame, red, red + c.width * c.height,
                                            red + 2 * c.width * c.height, 0, 0),
                  0u);
        // A flat input of 7 colours to 7, so planes still all 0xEE mean the frame was refused.
        EXPECT_EQ(planes == std::vector<uint8_t>(planes.size(), 0xEE), !c.coloured)
            << c.width << "x" << c.height;
    }
    munmap(mapped, 2 * page);
}

// The sum of four samples is 262140; kept in 16 bits it would wrap to 65532 and give 16383 instead
// of 65535.
TEST(ColorInterpolate, SixteenBitSamplesAtFullScaleDoNotOverflow)
{
    for (uint32_t pattern = 0; pattern < 4; ++pattern) {
        const sMosaic m{7, 6, pattern, std::vector<uint32_t>(42, 65535)};
        sOutput<uint16_t> out = Interpolate<uint16_t>(m, kPlanar, 0, TcFmtBayer16);
        for (const std::vector<uint16_t>& plane : out.buffers)
            EXPECT_EQ(plane, std::vector<uint16_t>(42, 65535)) << "pattern " << pattern;
    }
}

TEST(ColorInterpolate, InterleavedPixelsHaveNoGapsAndPaddingStaysUntouched)
{
    // A flat grey mosaic gives the same value in every written sample.
    constexpr sLayout kPadded{"blue-green-red, padded lines", 2, 4, true, {2, 1, 0}};
    const sMosaic m{6, 5, TcBayerGBRG, std::vector<uint32_t>(30, 100)};
    sOutput<uint8_t> out = Interpolate<uint8_t>(m, kPadded, 0xEE, TcFmtBayer8);
    const size_t stride = LineStride(m, kPadded);
    for (size_t i = 0; i < out.buffers[0].size(); ++i) {
        // The stride is 6 * 3 + 4 = 22: the first 18 samples of a line are pixels, the last 4
        // padding.
        const bool pixel = i % stride < 18;
        EXPECT_EQ(out.buffers[0][i], pixel ? 100 : 0xEE) << "sample " << i;
    }
}

} // namespace
