// The entries of an enumeration: (value, name) pairs in the order the
// builder adds them. Values need not be contiguous and two entries may
// share a name; lookups answer the first match.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/Status.h"

class cTcEnumTable {
public:
    // The name is not copied: it must outlive the table (catalogue texts).
    tTcStatus Add(uint32_t value, const char* name);
    uint32_t Count() const { return static_cast<uint32_t>(entries.size()); }

    // Exact, case-sensitive; OutOfRange for a name not in the table.
    tTcStatus ValueOf(const char* name, uint32_t& value) const;
    // OutOfRange for a value not in the table.
    tTcStatus NameOf(uint32_t value, const char*& name) const;

    // The names in table order joined with "," (empty without entries),
    // built on the first call and kept. Malformed when it cannot be built.
    tTcStatus Joined(const char*& text, uint32_t& length);

private:
    struct Entry {
        uint32_t value;
        const char* name;
    };
    std::vector<Entry> entries;
    std::string joined;
    bool joinedBuilt = false;
};
