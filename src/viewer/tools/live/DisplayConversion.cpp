/*
 * Converts camera frames to 8-bit grey or blue-green-red rows for the screen. ConvertForDisplay
 * checks that the buffer holds the image, then picks one converter by pixel format; the converters
 * themselves check nothing and depend on that. Input rows are read as packed end to end, while
 * output rows start a stride apart and their padding is not cleared. ForceMono is a separate pass
 * over rows that are already in colour.
 */
#include "DisplayConversion.h"

#include <algorithm>
#include <cstring>

#include "FrameLayout.h"

namespace orvisto {
namespace {

using Row = std::uint8_t*;

// Copied byte by byte because the address need not be aligned for 16-bit access; the sample is
// read in the machine's own byte order.
std::uint16_t Sample16(const std::uint8_t* at)
{
    std::uint16_t sample;
    std::memcpy(&sample, at, sizeof sample);
    return sample;
}

Row OutputRow(const DisplayTarget& target, std::uint32_t y)
{
    return target.pixels + static_cast<std::size_t>(y) * target.stride;
}

void CopyRows(const sTcFrame& frame, const DisplayTarget& target, std::size_t rowBytes)
{
    const auto* in = static_cast<const std::uint8_t*>(frame.ImageBuffer);
    for (std::uint32_t y = 0; y < frame.Height; ++y)
        std::memcpy(OutputRow(target, y), in + y * rowBytes, rowBytes);
}

void Mono16(const sTcFrame& frame, const DisplayTarget& target)
{
    const auto* in = static_cast<const std::uint8_t*>(frame.ImageBuffer);
    // The shift follows from the frame's depth. The cast then keeps the low eight bits without
    // clamping: a shift of 4 turns 0x0ABC into 0xAB.
    const unsigned shift = DownShift(frame.BitDepth);
    for (std::uint32_t y = 0; y < frame.Height; ++y) {
        Row out = OutputRow(target, y);
        const std::uint8_t* row = in + std::size_t{2} * frame.Width * y;
        for (std::uint32_t x = 0; x < frame.Width; ++x)
            out[x] = static_cast<std::uint8_t>(Sample16(row + 2 * x) >> shift);
    }
}

void Bayer8(const sTcFrame& frame, const DisplayTarget& target)
{
    // Bytes left at the end of each output row: a width of 5 with a stride of 16 leaves 1. The
    // stride must be at least three times the width, or this unsigned subtraction wraps.
    const std::size_t padding = target.stride - std::size_t{3} * frame.Width;
    TcUtilityColorInterpolate(&frame, target.pixels + 2, target.pixels + 1, target.pixels, 2,
                              static_cast<std::uint32_t>(padding));
}

// Packs the 16-bit mosaic to 8 bits in place and interpolates that.
void Bayer16(sTcFrame& frame, const DisplayTarget& target)
{
    auto* data = static_cast<std::uint8_t*>(frame.ImageBuffer);
    const unsigned shift = DownShift(frame.BitDepth);
    const std::size_t samples = std::size_t{frame.Width} * frame.Height;
    // Must run upwards: sample i is read from bytes 2i and 2i+1 before byte i is written, so no
    // write reaches a sample still to be read.
    for (std::size_t i = 0; i < samples; ++i)
        data[i] = static_cast<std::uint8_t>(Sample16(data + 2 * i) >> shift);
    // The format is changed for the length of the call, so that the library reads the packed bytes
    // as an 8-bit mosaic, and is then put back for the caller.
    frame.Format = TcFmtBayer8;
    Bayer8(frame, target);
    frame.Format = TcFmtBayer16;
}

// Colour formats of 3 or 4 bytes per pixel; `red` and `blue` say where those
// bytes sit in the input pixel.
void Packed8(const sTcFrame& frame, const DisplayTarget& target, std::size_t bytesPerPixel,
             std::size_t red, std::size_t blue)
{
    const auto* in = static_cast<const std::uint8_t*>(frame.ImageBuffer);
    for (std::uint32_t y = 0; y < frame.Height; ++y) {
        Row out = OutputRow(target, y);
        const std::uint8_t* pixel = in + bytesPerPixel * frame.Width * y;
        for (std::uint32_t x = 0; x < frame.Width; ++x, pixel += bytesPerPixel, out += 3) {
            // Green is byte 1 in each layout passed here. A fourth byte, where there is one, is
            // stepped over.
            out[0] = pixel[blue];
            out[1] = pixel[1];
            out[2] = pixel[red];
        }
    }
}

void Rgb48(const sTcFrame& frame, const DisplayTarget& target)
{
    const auto* in = static_cast<const std::uint8_t*>(frame.ImageBuffer);
    const unsigned shift = DownShift(frame.BitDepth);
    for (std::uint32_t y = 0; y < frame.Height; ++y) {
        Row out = OutputRow(target, y);
        const std::uint8_t* pixel = in + std::size_t{6} * frame.Width * y;
        for (std::uint32_t x = 0; x < frame.Width; ++x, pixel += 6, out += 3) {
            // Input samples run red, green, blue at bytes 0, 2 and 4, so they are written in
            // reverse.
            out[0] = static_cast<std::uint8_t>(Sample16(pixel + 4) >> shift);
            out[1] = static_cast<std::uint8_t>(Sample16(pixel + 2) >> shift);
            out[2] = static_cast<std::uint8_t>(Sample16(pixel) >> shift);
        }
    }
}

// One YUV layout: a group of `groupBytes` input bytes gives `pixels` pixels;
// lumaAt[i] is where pixel i's Y sits; U and V are at uAt and vAt.
struct YuvGroup {
    std::size_t groupBytes;
    std::size_t pixels;
    std::size_t lumaAt[4];
    std::size_t uAt;
    std::size_t vAt;
};

// Bytes run U Y Y V Y Y: four pixels share one pair of colour values.
constexpr YuvGroup kYuv411 = {6, 4, {1, 2, 4, 5}, 0, 3};
// Bytes run U Y V Y. The trailing zeros in lumaAt are fillers, not read because the group has two
// pixels.
constexpr YuvGroup kYuv422 = {4, 2, {1, 3, 0, 0}, 0, 2};
constexpr YuvGroup kYuv444 = {6, 2, {1, 4, 0, 0}, 0, 2};

// The colour terms a group's U and V add to each of its pixels' Y.
struct Chroma {
    double red, green, blue;
};

// Expects u and v centred on zero; with both at 0 the pixel is plain grey. A v of 100 adds about
// 137 to red and takes about 70 from green.
Chroma ChromaOf(int u, int v)
{
    return {1.370705 * v, -0.698001 * v - 0.337633 * u, 1.732446 * u};
}

std::uint8_t Clamp(double value);

void Pixel(int luma, const Chroma& chroma, std::uint8_t* bgr)
{
    // Sums can leave the byte range: luma 200 plus 137 for red is 337, which Clamp holds at 255.
    bgr[2] = Clamp(luma + chroma.red);
    bgr[1] = Clamp(luma + chroma.green);
    bgr[0] = Clamp(luma + chroma.blue);
}

// The input runs on across rows; pixels of a group the image does not hold
// whole stay as they are (black in a new buffer).
void Yuv(const sTcFrame& frame, const DisplayTarget& target, const YuvGroup& layout)
{
    const auto* in = static_cast<const std::uint8_t*>(frame.ImageBuffer);
    // The division drops a group cut off at the end of the buffer, so no read goes past the
    // available bytes.
    const std::uint64_t groups = AvailableBytes(frame) / layout.groupBytes;
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    Row out = OutputRow(target, 0);
    for (std::uint64_t group = 0; group < groups; ++group) {
        const std::uint8_t* bytes = in + group * layout.groupBytes;
        // Stored colour bytes have their zero at 128, so 0..255 becomes -128..127.
        const Chroma chroma = ChromaOf(bytes[layout.uAt] - 128, bytes[layout.vAt] - 128);
        for (std::size_t i = 0; i < layout.pixels; ++i) {
            Pixel(bytes[layout.lumaAt[i]], chroma, out + std::size_t{3} * x);
            // A group may straddle two rows. With a width of 5 and four-pixel groups, the second
            // group fills the last pixel of row 0 and the first three of row 1. The return comes
            // before the output pointer could move below the last row.
            if (++x == frame.Width) {
                x = 0;
                if (++y == frame.Height)
                    return;
                out = OutputRow(target, y);
            }
        }
    }
}

std::uint8_t Clamp(double value)
{
    // Fractions are dropped before clamping, so 254.9 becomes 254 and -0.5 becomes 0.
    const int truncated = static_cast<int>(value); // towards zero
    return static_cast<std::uint8_t>(std::clamp(truncated, 0, 255));
}

} // namespace

bool ConvertForDisplay(sTcFrame& frame, const DisplayTarget& target)
{
    // Compares enum values and comes before the size check, so such a frame gives true whatever
    // its buffer holds.
    if (frame.Format > TcFmtBgra32)
        return true; // shown, but nothing to convert
    if (!HoldsWholeImage(frame))
        return false;
    switch (frame.Format) {
    case TcFmtMono8:
        // The two mono formats write one byte per pixel and the others three, so the caller must
        // size the target to match.
        CopyRows(frame, target, frame.Width);
        break;
    case TcFmtMono16:
        Mono16(frame, target);
        break;
    case TcFmtBayer8:
        Bayer8(frame, target);
        break;
    case TcFmtBayer16:
        Bayer16(frame, target);
        break;
    case TcFmtRgb24:
        Packed8(frame, target, 3, 0, 2);
        break;
    case TcFmtRgb48:
        Rgb48(frame, target);
        break;
    case TcFmtYuv411:
        Yuv(frame, target, kYuv411);
        break;
    case TcFmtYuv422:
        Yuv(frame, target, kYuv422);
        break;
    case TcFmtYuv444:
        Yuv(frame, target, kYuv444);
        break;
    case TcFmtBgr24:
        CopyRows(frame, target, std::size_t{3} * frame.Width);
        break;
    case TcFmtRgba32:
        Packed8(frame, target, 4, 0, 2);
        break;
    case TcFmtBgra32:
        Packed8(frame, target, 4, 2, 0);
        break;
    default:
        break;
    }
    return true;
}

void ForceMono(const DisplayTarget& target, std::uint32_t width, std::uint32_t height)
{
    for (std::uint32_t y = 0; y < height; ++y) {
        Row pixel = OutputRow(target, y);
        for (std::uint32_t x = 0; x < width; ++x, pixel += 3) {
            // The weights add up to 32769 and the shift divides by 32768, so white stays 255 and
            // the result always fits a byte. All three bytes are read before any is overwritten.
            const std::uint32_t grey =
                (19235u * pixel[1] + 9798u * pixel[2] + 3736u * pixel[0]) >> 15;
            pixel[0] = pixel[1] = pixel[2] = static_cast<std::uint8_t>(grey);
        }
    }
}

} // namespace orvisto
