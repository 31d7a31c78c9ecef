// "BinningX" and "BinningY": the camera says how it bins. An
// inquiry register with bits set offers factors as an enumeration ("1x" for
// bit 0 ... "32x" for bit 31; the register holds the bit number). An
// inquiry of 0 means a plain factor from 1 to the maximum register's value
// plus 1, which the register holds minus 1.
#pragma once

#include "attributes/gige/GenericPoly.h"

class cTcGigEAttrBinning : public cTcGigEAttrGenericPoly {
public:
    struct sShape {
        uint32_t inquiry;
        uint32_t maximumRegister;
        uint32_t address;
        uint8_t validityBit; // of 0x11010
    };

    // Failing inquiry or maximum reads become the status.
    cTcGigEAttrBinning(pTcRegInterface& registers, const sShape& shape);

protected:
    // Only the plain factor converts: the register holds the factor minus 1.
    void BeforeWriteUint(uint32_t& value) override;
    void AfterReadUint(uint32_t& value) override;

private:
    bool plainFactor = false;
};

// "BinningX": inquiry 0x11100, maximum 0x11104, register 0x11108.
class cTcGigEAttrBinningX : public cTcGigEAttrBinning {
public:
    explicit cTcGigEAttrBinningX(pTcRegInterface& registers);
};

// "BinningY": inquiry 0x11120, maximum 0x11124, register 0x11128.
class cTcGigEAttrBinningY : public cTcGigEAttrBinning {
public:
    explicit cTcGigEAttrBinningY(pTcRegInterface& registers);
};
