// Enumerations that offer only what the camera says it supports: an
// inquiry register's set bits pick entries from the attribute's table.
#pragma once

#include <cstddef>

#include "attributes/EnumTable.h"
#include "attributes/RegInterface.h"

struct sTcInquiryEntry {
    uint8_t bit;
    uint32_t value;
    const char* name;
};

enum class eTcWhenEmpty { Allowed, Fails };

// Appends, for each set bit of the inquiry register in ascending order that
// the table covers, its entry. A failing read is returned; with Fails, a
// register that offers nothing the table covers is NotFound.
tTcStatus TcAddInquiryEntries(pTcRegInterface& registers, uint32_t inquiry,
                              const sTcInquiryEntry* table, size_t count, cTcEnumTable& entries,
                              eTcWhenEmpty whenEmpty = eTcWhenEmpty::Allowed);

// The same over an inquiry value already read.
tTcStatus TcAddOfferedEntries(uint32_t offered, const sTcInquiryEntry* table, size_t count,
                              cTcEnumTable& entries, eTcWhenEmpty whenEmpty);

template <size_t N>
tTcStatus TcAddInquiryEntries(pTcRegInterface& registers, uint32_t inquiry,
                              const sTcInquiryEntry (&table)[N], cTcEnumTable& entries,
                              eTcWhenEmpty whenEmpty = eTcWhenEmpty::Allowed)
{
    return TcAddInquiryEntries(registers, inquiry, table, N, entries, whenEmpty);
}
