/*
 * Carries out commands by writing their registers, each refusing with Forbidden before any
 * register access when the attribute is not writable.
 */
#include "attributes/gige/Commands.h"

tTcStatus cTcGigEAttrCommandValue::Run()
{
    if (!Writable())
        return tTcStatus::Forbidden;
    return Registers()->WriteUint32(Address(), value);
}

tTcStatus cTcGigEAttrCommandRequest::Run()
{
    if (!Writable())
        return tTcStatus::Forbidden;
    uint32_t reg = 0;
    if (tTcStatus read = Registers()->ReadUint32(Address(), reg); read.Failed())
        return read;
    uint32_t request = 1u << bit;
    if (reg & request)
        return tTcStatus::BadSequence;
    // The value just read is written back with the bit added, so the register's other bits are
    // kept.
    return Registers()->WriteUint32(Address(), reg | request);
}

tTcStatus cTcGigEAttrCommandField::Run()
{
    if (!Writable())
        return tTcStatus::Forbidden;
    return TcWriteField(*this, value);
}
