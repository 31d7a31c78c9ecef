/*
 * Translates camera pixel codes into frame formats and derives buffer sizes, bit depths and mosaic
 * phases from them. TcImageBytes builds on TcHalfBytesPerPixel, so a new format needs its case
 * there as well as in FormatOf. The functions keep no state and can be called in any order.
 */
#include "capture/ImageFormat.h"

namespace {

// Every code but Mono8's; TcFmtMono8 stands for no match.
eTcImageFormat FormatOf(uint32_t code)
{
    if (code >= 0x01080008 && code <= 0x0108000B)
        return TcFmtBayer8;
    if (code >= 0x0110000C && code <= 0x01100013)
        return TcFmtBayer16;
    switch (code) {
    case 0x01100003:
    case 0x01100005:
        return TcFmtMono16;
    case 0x02180014:
        return TcFmtRgb24;
    case 0x02300018:
    case 0x0230001A:
        return TcFmtRgb48;
    case 0x020C001E:
        return TcFmtYuv411;
    case 0x0210001F:
        return TcFmtYuv422;
    case 0x02180020:
        return TcFmtYuv444;
    case 0x02180015:
        return TcFmtBgr24;
    case 0x02200016:
        return TcFmtRgba32;
    case 0x02200017:
        return TcFmtBgra32;
    default:
        return TcFmtMono8;
    }
}

} // namespace

bool TcFindImageFormat(uint32_t code, eTcImageFormat& format)
{
    constexpr uint32_t kMono8 = 0x01080001;
    if (code == kMono8) {
        format = TcFmtMono8;
        return true;
    }
    // Mono8 was answered above, so here TcFmtMono8 can only mean no match, and format keeps its
    // old value.
    eTcImageFormat found = FormatOf(code);
    if (found == TcFmtMono8)
        return false;
    format = found;
    return true;
}

uint32_t TcHalfBytesPerPixel(eTcImageFormat format)
{
    switch (format) {
    case TcFmtMono16:
    case TcFmtBayer16:
    case TcFmtYuv422:
        return 4;
    case TcFmtRgb24:
    case TcFmtBgr24:
    case TcFmtYuv444:
        return 6;
    case TcFmtRgb48:
        return 12;
    case TcFmtYuv411:
        return 3;
    case TcFmtRgba32:
    case TcFmtBgra32:
        return 8;
    // One byte per pixel: Mono8 and Bayer8 land here, and so would a format without a case.
    default:
        return 2;
    }
}

uint64_t TcImageBytes(eTcImageFormat format, uint32_t width, uint32_t height)
{
    // Widened before multiplying, or the product would wrap at 32 bits.
    uint64_t pixels = uint64_t{width} * height;
    uint32_t half = TcHalfBytesPerPixel(format);
    // Saturates: no buffer is that large, so the answer stays "does not fit".
    if (pixels > UINT64_MAX / half)
        return UINT64_MAX;
    // A 640 x 480 YUV 4:1:1 image has 307200 pixels, times 3 halves, over 2: 460800 bytes.
    return pixels * half / 2;
}

uint32_t TcFrameBitDepth(eTcImageFormat format, uint32_t sensorBitDepth)
{
    switch (format) {
    case TcFmtMono8:
    case TcFmtBayer8:
    case TcFmtRgb24:
    case TcFmtBgr24:
    case TcFmtRgba32:
    case TcFmtBgra32:
        return 8;
    default:
        return sensorBitDepth;
    }
}

eTcBayerPattern TcBayerPhase(eTcBayerPattern base, uint32_t regionX, uint32_t regionY)
{
    // Only oddness counts: base 1 at X 3, Y 5 becomes 1 ^ 2 ^ 1 = 2, while even offsets leave the
    // base as it is.
    eTcBayerPattern phase = base;
    if (regionX & 1)
        phase ^= 2;
    if (regionY & 1)
        phase ^= 1;
    return phase;
}
