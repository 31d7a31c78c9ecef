/*
 * Ties each pixel format code to its packing and size, and decides from the inquiry words and the
 * sensor depth whether a code may be selected. The table and the switch in formatOffered() hold
 * the same set of codes and have to be changed together: a code only in the table is refused as
 * not offered, and one only in the switch has no size or packing to look up. Nothing here keeps
 * state between calls.
 */
#include "PixelFormats.h"

namespace camsim {

namespace {
// The 10-bit and 12-bit variants of a format differ only in code and name; both fill two bytes per
// sample, so they share packing and size.
constexpr PixelFormatInfo kFormats[] = {
    {0x01080001, "Mono8", Packing::Mono8, 1, 1, 0},
    {0x01100003, "Mono10", Packing::Mono16, 2, 1, 0},
    {0x01100005, "Mono12", Packing::Mono16, 2, 1, 0},
    {0x01080008, "BayerGR8", Packing::Bayer8, 1, 1, 2},
    {0x01080009, "BayerRG8", Packing::Bayer8, 1, 1, 0},
    {0x0108000A, "BayerGB8", Packing::Bayer8, 1, 1, 1},
    {0x0108000B, "BayerBG8", Packing::Bayer8, 1, 1, 3},
    {0x0110000C, "BayerGR10", Packing::Bayer16, 2, 1, 2},
    {0x0110000D, "BayerRG10", Packing::Bayer16, 2, 1, 0},
    {0x0110000E, "BayerGB10", Packing::Bayer16, 2, 1, 1},
    {0x0110000F, "BayerBG10", Packing::Bayer16, 2, 1, 3},
    {0x01100010, "BayerGR12", Packing::Bayer16, 2, 1, 2},
    {0x01100011, "BayerRG12", Packing::Bayer16, 2, 1, 0},
    {0x01100012, "BayerGB12", Packing::Bayer16, 2, 1, 1},
    {0x01100013, "BayerBG12", Packing::Bayer16, 2, 1, 3},
    {0x02180014, "Rgb24", Packing::Rgb24, 3, 1, 0},
    {0x02180015, "Bgr24", Packing::Bgr24, 3, 1, 0},
    {0x02200016, "Rgba32", Packing::Rgba32, 4, 1, 0},
    {0x02200017, "Bgra32", Packing::Bgra32, 4, 1, 0},
    {0x02300018, "Rgb48 (10 bit)", Packing::Rgb48, 6, 1, 0},
    {0x0230001A, "Rgb48 (12 bit)", Packing::Rgb48, 6, 1, 0},
    {0x020C001E, "Yuv411", Packing::Yuv411, 3, 2, 0},
    {0x0210001F, "Yuv422", Packing::Yuv422, 2, 1, 0},
    {0x02180020, "Yuv444", Packing::Yuv444, 3, 1, 0},
};

bool bit(std::uint32_t word, unsigned n)
{
    return (word >> n) & 1u;
}
} // namespace

const PixelFormatInfo* findPixelFormat(std::uint32_t code)
{
    for (const auto& f : kFormats)
        if (f.code == code)
            return &f;
    // A found entry lives in the constant table, so callers may keep the pointer without owning
    // it.
    return nullptr;
}

std::uint64_t frameBytes(const PixelFormatInfo& info, std::uint32_t width, std::uint32_t height)
{
    // Widening the first factor makes the whole product 64-bit. The division comes last so that
    // Yuv411 keeps its half bytes: 1280 x 1024 x 3 / 2 = 1,966,080.
    return std::uint64_t{width} * height * info.bytesNum / info.bytesDen;
}

bool formatOffered(std::uint32_t code, std::uint32_t a, std::uint32_t b, std::uint32_t d)
{
    // One inquiry bit covers both sample depths, and the sensor depth picks the code. With a =
    // 0x0A and d = 12, bit 3 is set, so 0x01100005 is offered and 0x01100003 is not.
    const bool d10 = d == 10, d12 = d == 12;
    switch (code) {
    case 0x01080001:
        return bit(a, 1);
    case 0x01100003:
        return (bit(a, 3) || bit(a, 5)) && d10;
    case 0x01100005:
        return (bit(a, 3) || bit(a, 5)) && d12;
    case 0x01080008:
        return bit(a, 8);
    case 0x01080009:
        return bit(a, 9);
    case 0x0108000A:
        return bit(a, 10);
    case 0x0108000B:
        return bit(a, 11);
    case 0x0110000C:
        return (bit(a, 16) || bit(a, 12)) && d10;
    case 0x0110000D:
        return (bit(a, 17) || bit(a, 13)) && d10;
    case 0x0110000E:
        return (bit(a, 18) || bit(a, 14)) && d10;
    case 0x0110000F:
        return (bit(a, 19) || bit(a, 15)) && d10;
    case 0x01100010:
        return (bit(a, 16) || bit(a, 12)) && d12;
    case 0x01100011:
        return (bit(a, 17) || bit(a, 13)) && d12;
    case 0x01100012:
        return (bit(a, 18) || bit(a, 14)) && d12;
    case 0x01100013:
        return (bit(a, 19) || bit(a, 15)) && d12;
    case 0x02180014:
        return bit(a, 20);
    case 0x02180015:
        return bit(a, 21);
    case 0x02200016:
        return bit(a, 22);
    case 0x02200017:
        return bit(a, 23);
    case 0x02300018:
        return (bit(a, 24) || bit(a, 26)) && d10;
    case 0x0230001A:
        // Every depth except 10 selects this code, while the mono and Bayer 12-bit codes need
        // exactly 12.
        return (bit(a, 24) || bit(a, 26)) && !d10;
    case 0x020C001E:
        return bit(a, 30);
    case 0x0210001F:
        return bit(a, 31);
    case 0x02180020:
        return bit(b, 0);
    default:
        return false;
    }
}

} // namespace camsim
