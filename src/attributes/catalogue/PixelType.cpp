/*
 * Fills the pixel format enumeration when it is constructed. Two inquiry words say which formats
 * the camera offers, and the sensor's bit depth selects the code each one gets. A table row
 * becomes an entry if one of its bits is set and it has a code for that depth.
 */
#include "attributes/catalogue/PixelType.h"

#include "attributes/catalogue/ImageFormatPlaces.h"

namespace {

// One entry when any of its bits of A or B is set; the code by bit depth,
// 0 where that depth adds nothing.
struct sPixelEntry {
    // A single set bit of either mask is enough. A mask of 0 can never match, which is how a row
    // leaves one of the two words out.
    uint32_t bitsA;
    uint32_t bitsB;
    const char* name;
    uint32_t depth10;
    uint32_t depth12;
    uint32_t otherDepth;
};

constexpr uint32_t Bits(unsigned first, unsigned second)
{
    return (1u << first) | (1u << second);
}
constexpr uint32_t Bit(unsigned bit)
{
    return 1u << bit;
}

// In the order of the format table.
constexpr sPixelEntry kEntries[] = {
    {Bit(1), 0, "Mono8", 0x01080001, 0x01080001, 0x01080001},
    {Bits(3, 5), 0, "Mono16", 0x01100003, 0x01100005, 0},
    {Bit(8), 0, "Bayer8", 0x01080008, 0x01080008, 0x01080008},
    {Bit(9), 0, "Bayer8", 0x01080009, 0x01080009, 0x01080009},
    {Bit(10), 0, "Bayer8", 0x0108000A, 0x0108000A, 0x0108000A},
    {Bit(11), 0, "Bayer8", 0x0108000B, 0x0108000B, 0x0108000B},
    {Bits(16, 12), 0, "Bayer16", 0x0110000C, 0x01100010, 0},
    {Bits(17, 13), 0, "Bayer16", 0x0110000D, 0x01100011, 0},
    {Bits(18, 14), 0, "Bayer16", 0x0110000E, 0x01100012, 0},
    {Bits(19, 15), 0, "Bayer16", 0x0110000F, 0x01100013, 0},
    {Bit(20), 0, "Rgb24", 0x02180014, 0x02180014, 0x02180014},
    {Bit(21), 0, "Bgr24", 0x02180015, 0x02180015, 0x02180015},
    {Bit(22), 0, "Rgba32", 0x02200016, 0x02200016, 0x02200016},
    {Bit(23), 0, "Bgra32", 0x02200017, 0x02200017, 0x02200017},
    {Bits(24, 26), 0, "Rgb48", 0x02300018, 0x0230001A, 0x0230001A},
    {Bit(30), 0, "Yuv411", 0x020C001E, 0x020C001E, 0x020C001E},
    {Bit(31), 0, "Yuv422", 0x0210001F, 0x0210001F, 0x0210001F},
    {0, Bit(0), "Yuv444", 0x02180020, 0x02180020, 0x02180020},
};

uint32_t CodeFor(const sPixelEntry& entry, uint32_t bitDepth)
{
    // For "Mono16" a depth of 10 gives 0x01100003 and 12 gives 0x01100005. At a depth of 8 the
    // result is 0, so the format is left out even if its bit is set.
    return bitDepth == 10 ? entry.depth10 : bitDepth == 12 ? entry.depth12 : entry.otherDepth;
}

} // namespace

cTcGigEAttrPixelType::cTcGigEAttrPixelType(pTcRegInterface& registers, uint32_t bitDepth)
    : pTcGigEAttrGenericEnum(TcGeometryPlace(registers, kRegister, kTcImageFormat,
                                             kTcPixelFormatImpact, {kTcImageFormatInvalid, 0}))
{
    uint32_t a = 0;
    uint32_t b = 0;
    // Both words are read before the first entry is added, so a failing read leaves no half-filled
    // list.
    if (tTcStatus read = registers.ReadUint32(kInquiryA, a); read.Failed()) {
        status = read;
        return;
    }
    if (tTcStatus read = registers.ReadUint32(kInquiryB, b); read.Failed()) {
        status = read;
        return;
    }
    // Table order decides which code a shared name means: with bits 8 and 9 of A set, "Bayer8" by
    // name stands for 0x01080008, and 0x01080009 can be reached by value only.
    for (const sPixelEntry& entry : kEntries) {
        uint32_t code = CodeFor(entry, bitDepth);
        // With A = 0x00020000 (bit 17) and a depth of 12, only the row for bits 17 and 13 matches
        // and adds 0x01100011 as "Bayer16".
        if (code != 0 && ((a & entry.bitsA) != 0 || (b & entry.bitsB) != 0))
            Inherit(AddEntry(code, entry.name));
    }
}
