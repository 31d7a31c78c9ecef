/*
 * Turns the set bits of an inquiry value into enumeration entries: one function reads the register
 * and hands the value to the other, which walks the bits and applies the rule for an empty result.
 */
#include "attributes/gige/Inquiry.h"

tTcStatus TcAddInquiryEntries(pTcRegInterface& registers, uint32_t inquiry,
                              const sTcInquiryEntry* table, size_t count, cTcEnumTable& entries,
                              eTcWhenEmpty whenEmpty)
{
    uint32_t offered = 0;
    if (tTcStatus read = registers.ReadUint32(inquiry, offered); read.Failed())
        return read;
    return TcAddOfferedEntries(offered, table, count, entries, whenEmpty);
}

tTcStatus TcAddOfferedEntries(uint32_t offered, const sTcInquiryEntry* table, size_t count,
                              cTcEnumTable& entries, eTcWhenEmpty whenEmpty)
{
    uint32_t added = 0;
    for (uint8_t bit = 0; bit < 32; ++bit) {
        if (((offered >> bit) & 1u) == 0)
            continue;
        for (size_t i = 0; i < count; ++i) {
            if (table[i].bit != bit)
                continue;
            // Entries added before a failing Add stay in the table.
            if (tTcStatus stored = entries.Add(table[i].value, table[i].name); stored.Failed())
                return stored;
            ++added;
            // The first row for a bit wins; later rows with the same bit are ignored.
            break;
        }
    }
    if (added == 0 && whenEmpty == eTcWhenEmpty::Fails)
        return tTcStatus::NotFound;
    return tTcStatus::Success;
}
