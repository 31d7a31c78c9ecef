/*
 * Turns pixel formats and geometry into byte counts, sample shifts and display row lengths.
 * HoldsWholeImage joins two of these, the bytes an image needs and the bytes its buffer really
 * has, into the test to make before reading pixels.
 */
#include "FrameLayout.h"

#include <algorithm>
#include <cstdint>

namespace orvisto {

std::uint64_t ImageBytes(eTcImageFormat format, std::uint64_t width, std::uint64_t height)
{
    // No buffer holds more than 2^32 bytes; past 2^40 pixels the answer is
    // simply "too much", before the multiplications below could wrap.
    if (width != 0 && height > (std::uint64_t{1} << 40) / width)
        return UINT64_MAX;
    const std::uint64_t pixels = width * height;
    switch (format) {
    case TcFmtMono8:
    case TcFmtBayer8:
        return pixels;
    case TcFmtMono16:
    case TcFmtBayer16:
    case TcFmtYuv422:
        return pixels * 2;
    case TcFmtYuv411:
        return pixels * 3 / 2;
    case TcFmtRgb24:
    case TcFmtBgr24:
    case TcFmtYuv444:
        return pixels * 3;
    case TcFmtRgba32:
    case TcFmtBgra32:
        return pixels * 4;
    case TcFmtRgb48:
        return pixels * 6;
    default:
        return 0;
    }
}

std::uint64_t AvailableBytes(const sTcFrame& frame)
{
    if (!frame.ImageBuffer)
        return 0;
    // The smaller of the two, so that a reported image size beyond the buffer is not believed.
    return std::min(frame.ImageSize, frame.ImageBufferSize);
}

bool HoldsWholeImage(const sTcFrame& frame)
{
    const std::uint64_t needed = ImageBytes(frame.Format, frame.Width, frame.Height);
    // 0 means an unknown format or an empty image, and both are refused.
    return needed != 0 && needed <= AvailableBytes(frame);
}

unsigned DownShift(std::uint32_t bitDepth)
{
    // 12 bits shift by 4, taking 4095 to 255; depths above 16 stay at 8.
    return bitDepth <= 8 ? 0u : std::min(bitDepth - 8u, 8u);
}

unsigned UpShift(std::uint32_t bitDepth)
{
    return bitDepth == 0 || bitDepth >= 16 ? 0u : 16u - bitDepth;
}

bool IsColourDisplay(eTcImageFormat format)
{
    // Relies on the numeric order of the format values.
    return format >= TcFmtBayer8 && format <= TcFmtBgra32;
}

std::uint64_t DisplayStride(std::uint64_t width, bool colour)
{
    // Five colour pixels take 15 bytes and get 16; five grey ones get 8.
    return (width * (colour ? 3u : 1u) + 3u) & ~std::uint64_t{3};
}

} // namespace orvisto
