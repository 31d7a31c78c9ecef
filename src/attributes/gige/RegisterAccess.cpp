/*
 * Moves values between an attribute and its bit field in a register, and reads validity bits,
 * passing failed register accesses on to the caller.
 */
#include "attributes/gige/RegisterAccess.h"

tTcStatus TcReadField(pTcAttribute& attribute, uint32_t& value)
{
    uint32_t reg = 0;
    if (tTcStatus read = attribute.Registers()->ReadUint32(attribute.Address(), reg); read.Failed())
        return read;
    value = TcExtractField(reg, attribute.Field());
    return tTcStatus::Success;
}

tTcStatus TcWriteField(pTcAttribute& attribute, uint32_t value)
{
    pTcRegInterface& registers = *attribute.Registers();
    // A full-width field has no neighbours to keep, so the read is skipped.
    if (attribute.Field().bitWidth >= 32)
        return registers.WriteUint32(attribute.Address(), value);
    uint32_t reg = 0;
    if (tTcStatus read = registers.ReadUint32(attribute.Address(), reg); read.Failed())
        return read;
    // With offset 8 and width 8, writing 0xAB over 0x11223344 gives 0x1122AB44.
    return registers.WriteUint32(attribute.Address(), TcInsertField(reg, value, attribute.Field()));
}

tTcStatus TcReadValidity(pTcRegInterface* registers, const sTcValidityBit& validity, bool& invalid)
{
    // Null registers also count as valid, without a read.
    if (validity.address == 0 || !registers) {
        invalid = false;
        return tTcStatus::Success;
    }
    uint32_t reg = 0;
    if (tTcStatus read = registers->ReadUint32(validity.address, reg); read.Failed())
        return read;
    invalid = ((reg >> validity.bit) & 1u) != 0;
    return tTcStatus::Success;
}
