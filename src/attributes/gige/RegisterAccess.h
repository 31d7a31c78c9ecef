// How the GigE kinds reach a value in a camera register: bit fields inside
// a 32-bit register, limits that saturate, and validity bits of the
// camera's status registers.
#pragma once

#include <cstdint>

#include "attributes/Attribute.h"
#include "attributes/RegInterface.h"

inline constexpr uint32_t TcFieldMask(uint8_t width)
{
    return width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1;
}

// The register value with v placed in the field, the rest kept.
inline constexpr uint32_t TcInsertField(uint32_t reg, uint32_t v, const sTcRegisterField& field)
{
    uint32_t mask = TcFieldMask(field.bitWidth) << field.bitOffset;
    return ((v << field.bitOffset) & mask) | (reg & ~mask);
}

inline constexpr uint32_t TcExtractField(uint32_t reg, const sTcRegisterField& field)
{
    return (reg >> field.bitOffset) & TcFieldMask(field.bitWidth);
}

// Limits derived from registers never wrap: one below 0 is 0, one above the
// largest value is the largest value.
inline constexpr uint32_t TcLessOne(uint32_t v)
{
    return v == 0 ? 0 : v - 1;
}
inline constexpr uint32_t TcMoreOne(uint32_t v)
{
    return v == UINT32_MAX ? v : v + 1;
}

// Reads the attribute's field; the whole register when the field is.
tTcStatus TcReadField(pTcAttribute& attribute, uint32_t& value);
// Writes the field; a narrower field keeps the register's other bits by
// reading it first.
tTcStatus TcWriteField(pTcAttribute& attribute, uint32_t value);

// A bit of a camera status register that, when set, marks the attribute's
// current value as invalid. Absent (address 0) for most attributes.
struct sTcValidityBit {
    uint32_t address = 0;
    uint8_t bit = 0;
};

// Reads the status register anew each time; valid when there is none.
tTcStatus TcReadValidity(pTcRegInterface* registers, const sTcValidityBit& validity, bool& invalid);
