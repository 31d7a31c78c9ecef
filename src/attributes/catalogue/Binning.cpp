/*
 * Offers binning either as an enumeration or as a plain number, settled once in the constructor by
 * what the inquiry register holds. If a register read fails, construction ends early with the
 * failure in status and the type not settled. The two hooks convert between factor and register
 * value for the plain number and leave enumeration values alone.
 */
#include "attributes/catalogue/Binning.h"

#include "attributes/catalogue/ImageFormatPlaces.h"

namespace {

// The entry of bit i is named "(i + 1)x".
constexpr const char* kFactorNames[32] = {
    "1x",  "2x",  "3x",  "4x",  "5x",  "6x",  "7x",  "8x",  "9x",  "10x", "11x",
    "12x", "13x", "14x", "15x", "16x", "17x", "18x", "19x", "20x", "21x", "22x",
    "23x", "24x", "25x", "26x", "27x", "28x", "29x", "30x", "31x", "32x",
};

} // namespace

cTcGigEAttrBinning::cTcGigEAttrBinning(pTcRegInterface& registers, const sShape& shape)
    : cTcGigEAttrGenericPoly(TcGeometryPlace(registers, shape.address, kTcImageMode,
                                             kTcGeometryImpact,
                                             {kTcImageModeInvalid, shape.validityBit}))
{
    uint32_t offered = 0;
    if (tTcStatus read = registers.ReadUint32(shape.inquiry, offered); read.Failed()) {
        status = read;
        return;
    }
    if (offered != 0) {
        SettleEnum();
        // The bit number is both the entry's value and its index into the names: 0x0B has bits 0,
        // 1 and 3 set and offers 1x, 2x and 4x.
        for (uint32_t bit = 0; bit < 32; ++bit)
            if ((offered >> bit) & 1u)
                Inherit(AddEntry(bit, kFactorNames[bit]));
        return;
    }
    uint32_t largest = 0;
    if (tTcStatus read = registers.ReadUint32(shape.maximumRegister, largest); read.Failed()) {
        status = read;
        return;
    }
    // Switches the hooks on; without it the factor would reach the register unconverted. A maximum
    // register of 3 gives the range 1 to 4, and factor 4 is written as 3.
    plainFactor = true;
    SettleUint(1, TcMoreOne(largest));
}

void cTcGigEAttrBinning::BeforeWriteUint(uint32_t& value)
{
    if (plainFactor)
        value = TcLessOne(value);
}

void cTcGigEAttrBinning::AfterReadUint(uint32_t& value)
{
    if (plainFactor)
        value = TcMoreOne(value);
}

cTcGigEAttrBinningX::cTcGigEAttrBinningX(pTcRegInterface& registers)
    : cTcGigEAttrBinning(registers, {0x11100, 0x11104, 0x11108, 0})
{
}

cTcGigEAttrBinningY::cTcGigEAttrBinningY(pTcRegInterface& registers)
    : cTcGigEAttrBinning(registers, {0x11120, 0x11124, 0x11128, 1})
{
}
