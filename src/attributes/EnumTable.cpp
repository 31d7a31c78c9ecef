/*
 * Keeps entries in a vector searched from the front, with a joined name list built on demand. Add
 * marks that list outdated and Joined rebuilds it at the next request.
 */
#include "attributes/EnumTable.h"

#include <cstring>
#include <new>

tTcStatus cTcEnumTable::Add(uint32_t value, const char* name)
{
    try {
        entries.push_back({value, name});
    } catch (const std::bad_alloc&) {
        return tTcStatus::NoMemory;
    }
    joinedBuilt = false; // a range asked during the build must not go stale
    return tTcStatus::Success;
}

// On a miss value is left as the caller set it.
tTcStatus cTcEnumTable::ValueOf(const char* name, uint32_t& value) const
{
    for (const Entry& entry : entries) {
        if (std::strcmp(entry.name, name) == 0) {
            value = entry.value;
            return tTcStatus::Success;
        }
    }
    return tTcStatus::OutOfRange;
}

tTcStatus cTcEnumTable::NameOf(uint32_t value, const char*& name) const
{
    for (const Entry& entry : entries) {
        if (entry.value == value) {
            name = entry.name;
            return tTcStatus::Success;
        }
    }
    return tTcStatus::OutOfRange;
}

tTcStatus cTcEnumTable::Joined(const char*& text, uint32_t& length)
{
    if (!joinedBuilt) {
        try {
            // Built aside and moved in when complete, so running out of memory leaves the flag
            // false and the next call tries again.
            std::string built;
            for (const Entry& entry : entries) {
                // Compares addresses because names may repeat. Entries "Off" and "On" give
                // "Off,On", length 6.
                if (&entry != &entries.front())
                    built += ',';
                built += entry.name;
            }
            joined = std::move(built);
        } catch (const std::bad_alloc&) {
            return tTcStatus::Malformed;
        }
        joinedBuilt = true;
    }
    text = joined.c_str();
    length = static_cast<uint32_t>(joined.size());
    return tTcStatus::Success;
}
