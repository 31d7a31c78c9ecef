/*
 * Renders synthetic frames: a diagonal ramp that shifts by four levels per frame, with a six-digit
 * frame counter in the top left corner. renderFrame has fillRow produce each row as 8-bit values,
 * then converts them pixel by pixel to the packing of the requested format, deriving colour from
 * that single value. patternValue gives the same 8-bit value for one pixel without rendering, so
 * its formula and fillRow's must change together. No state is kept between calls: geometry and
 * frame number decide the result.
 */
#include "ImageSource.h"

#include "PixelFormats.h"

#include <algorithm>
#include <cstring>

namespace camsim {

namespace {
// 3x5 digits, one row per nibble (bit 2 = left column).
constexpr std::uint8_t kDigits[10][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
};
constexpr std::uint32_t kScale = 4; // one font dot is 4x4 pixels
constexpr std::uint32_t kCounterDigits = 6;

// Is image pixel (x, y) inside the drawn counter? Returns 0 (background box),
// 1 (ink), or 2 (outside the counter box).
int counterPixel(std::uint32_t frame, std::uint32_t x, std::uint32_t y)
{
    // A digit cell is 16 pixels wide, three dots of glyph and one blank. Six cells and a 4-pixel
    // left margin make the box 100 wide; five dot rows with a margin above and below make it 28
    // high.
    const std::uint32_t cell = 4 * kScale;
    if (x >= kCounterDigits * cell + kScale || y >= 7 * kScale)
        return 2;
    if (x < kScale || y < kScale || y >= 6 * kScale)
        return 0;
    const std::uint32_t index = (x - kScale) / cell;
    const std::uint32_t column = ((x - kScale) % cell) / kScale;
    if (column >= 3 || index >= kCounterDigits)
        return 0;
    // Divides away the digits to the right of the wanted one. Frame 1234 shows as 001234: at index
    // 3 two divisions leave 12, whose last digit is 2. From 1,000,000 on, only the last six digits
    // show.
    std::uint32_t value = frame;
    for (std::uint32_t i = index + 1; i < kCounterDigits; ++i)
        value /= 10;
    const std::uint32_t row = (y - kScale) / kScale;
    return (kDigits[value % 10][row] >> (2 - column)) & 1;
}

struct Rgb {
    std::uint8_t r, g, b;
};

Rgb colourOf(std::uint8_t v)
{
    // The three channels are the same ramp set about a third of the 8-bit range apart, each
    // wrapping at 256: 100 gives 100, 185 and 14.
    return Rgb{v, static_cast<std::uint8_t>(v + 85), static_cast<std::uint8_t>(v + 170)};
}

// One row of pattern values; the counter is drawn only where it can be.
void fillRow(const Geometry& g, std::uint32_t frame, std::uint32_t y,
             std::vector<std::uint8_t>& row)
{
    // The offset is added before multiplying, so it counts binned pixels: offset 10, row 2 and
    // binning 2 give sensor row 24.
    const std::uint32_t sy = (g.offsetY + y) * g.binY;
    const std::uint32_t base = sy + frame * 4;
    for (std::uint32_t x = 0; x < g.width; ++x) {
        std::uint32_t sx = (g.offsetX + x) * g.binX;
        // The complement turns the rising ramp into a falling one once cut to 8 bits: 0 becomes
        // 255 and 1 becomes 254. The counter uses the unmirrored x and so stays readable.
        if (g.mirrorX)
            sx = ~sx;
        row[x] = static_cast<std::uint8_t>(sx + base);
    }
    // Overwrites the ramp inside the counter box. The minimum keeps images narrower than 100
    // pixels from writing past the row.
    if (y < 7 * kScale) {
        const std::uint32_t end = std::min(g.width, kCounterDigits * 4 * kScale + kScale);
        for (std::uint32_t x = 0; x < end; ++x)
            row[x] = counterPixel(frame, x, y) == 1 ? 255 : 0;
    }
}

std::uint8_t luma(const Rgb& c)
{
    // The weights add up to 256, so the shift by 8 divides them out and white stays 255.
    return static_cast<std::uint8_t>((77u * c.r + 150u * c.g + 29u * c.b) >> 8);
}

std::uint8_t chromaU(const Rgb& c)
{
    // Half the difference to the luma, centred on 128, so a grey pixel gives exactly 128.
    return static_cast<std::uint8_t>(std::clamp(128 + ((c.b - luma(c)) >> 1), 0, 255));
}

std::uint8_t chromaV(const Rgb& c)
{
    return static_cast<std::uint8_t>(std::clamp(128 + ((c.r - luma(c)) >> 1), 0, 255));
}

void put16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = static_cast<std::uint8_t>(v); // little-endian, as GigE Vision pixels are
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

// 8-bit value widened to the sensor depth (LSB aligned).
std::uint16_t deep(std::uint8_t v, std::uint32_t code)
{
    // The listed codes widen by two bits and all others by four, so 200 becomes 800 or 3200.
    const bool tenBit =
        code == 0x01100003 || (code >= 0x0110000C && code <= 0x0110000F) || code == 0x02300018;
    return static_cast<std::uint16_t>(tenBit ? v << 2 : v << 4);
}

std::uint8_t bayerSample(const Rgb& c, std::uint32_t phase, std::uint32_t x, std::uint32_t y)
{
    // phase: 0 RG/GB, 1 GB/RG, 2 GR/BG, 3 BG/GR
    const std::uint32_t px = (x & 1) ^ ((phase >> 1) & 1), py = (y & 1) ^ (phase & 1);
    if (px == 0 && py == 0)
        return phase == 3 ? c.b : c.r; // first colour of the phase's pattern
    if (px == 1 && py == 1)
        return phase == 3 ? c.r : c.b;
    return c.g;
}
} // namespace

std::uint8_t patternValue(const Geometry& g, std::uint32_t frame, std::uint32_t x, std::uint32_t y)
{
    const int counter = counterPixel(frame, x, y);
    // The counter box hides the ramp, background included, just as fillRow overwrites it.
    if (counter != 2)
        return counter == 1 ? 255 : 0;
    std::uint32_t sx = (g.offsetX + x) * g.binX;
    const std::uint32_t sy = (g.offsetY + y) * g.binY;
    if (g.mirrorX)
        sx = ~sx;
    return static_cast<std::uint8_t>(sx + sy + frame * 4);
}

bool renderFrame(const Geometry& g, std::uint32_t frame, std::vector<std::uint8_t>& out)
{
    const PixelFormatInfo* info = findPixelFormat(g.pixelFormat);
    // An unknown format returns before out is resized, so the caller's buffer keeps its old
    // contents.
    if (info == nullptr)
        return false;
    const auto size = static_cast<std::size_t>(frameBytes(*info, g.width, g.height));
    out.resize(size + 8); // room for a pixel group cut by the frame's end
    // Taken after the resize, which may move the vector's storage.
    std::uint8_t* p = out.data();
    std::vector<std::uint8_t> row(g.width);
    for (std::uint32_t y = 0; y < g.height; ++y) {
        fillRow(g, frame, y, row);
        if (info->packing == Packing::Mono8) { // the common case, kept fast
            std::memcpy(p, row.data(), row.size());
            p += row.size();
            continue;
        }
        for (std::uint32_t x = 0; x < g.width; ++x) {
            switch (info->packing) {
            case Packing::Mono8:
                *p++ = row[x];
                break;
            case Packing::Mono16:
                put16(p, deep(row[x], g.pixelFormat));
                p += 2;
                break;
            case Packing::Bayer8:
                *p++ = bayerSample(colourOf(row[x]), info->bayerPhase, x, y);
                break;
            case Packing::Bayer16:
                put16(p,
                      deep(bayerSample(colourOf(row[x]), info->bayerPhase, x, y), g.pixelFormat));
                p += 2;
                break;
            case Packing::Rgb24:
            case Packing::Bgr24:
            case Packing::Rgba32:
            case Packing::Bgra32: {
                const Rgb c = colourOf(row[x]);
                const bool bgr =
                    info->packing == Packing::Bgr24 || info->packing == Packing::Bgra32;
                *p++ = bgr ? c.b : c.r;
                *p++ = c.g;
                *p++ = bgr ? c.r : c.b;
                if (info->packing == Packing::Rgba32 || info->packing == Packing::Bgra32)
                    *p++ = 255;
                break;
            }
            case Packing::Rgb48: {
                const Rgb c = colourOf(row[x]);
                put16(p, deep(c.r, g.pixelFormat));
                put16(p + 2, deep(c.g, g.pixelFormat));
                put16(p + 4, deep(c.b, g.pixelFormat));
                p += 6;
                break;
            }
            case Packing::Yuv444: {
                const Rgb c = colourOf(row[x]);
                *p++ = chromaU(c);
                *p++ = luma(c);
                *p++ = chromaV(c);
                break;
            }
            case Packing::Yuv422: {
                // U Y V Y per pixel pair; chroma from the first pixel of the pair
                const Rgb c = colourOf(row[x & ~1u]);
                *p++ = (x & 1) == 0 ? chromaU(c) : chromaV(c);
                *p++ = luma(colourOf(row[x]));
                break;
            }
            // Pixels 0 and 2 of a group write two bytes and pixels 1 and 3 one, which makes six.
            // Both chroma values come from the group's first pixel, so x = 6 takes V from row[4]
            // but luma from its own value.
            case Packing::Yuv411: {
                // U Y Y V Y Y per four pixels
                const std::uint32_t k = x & 3;
                const Rgb c = colourOf(row[x & ~3u]);
                if (k == 0)
                    *p++ = chromaU(c);
                if (k == 2)
                    *p++ = chromaV(c);
                *p++ = luma(colourOf(row[x]));
                break;
            }
            }
        }
    }
    const std::size_t written = static_cast<std::size_t>(p - out.data());
    // A reused vector keeps its old bytes through resize, so any part this frame did not reach is
    // cleared.
    if (written < size)
        std::memset(p, 0, size - written);
    out.resize(size);
    return true;
}

} // namespace camsim
