// Attributes by name. The camera's map owns its attributes; a feature's own
// index does not. Listing order is ascending byte order of the names
// ("AcqEndTriggerDelay" before "AcquisitionMode", upper case before lower
// case, a prefix first).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "attributes/Attribute.h"
#include "core/Base.h"

// Where an iteration stands; cleared when it has run out.
struct sTcAttributeCursor {
    const char* name = nullptr;
    pTcAttribute* attribute = nullptr;
};

class cTcAttributeMap : public pTcBase {
public:
    explicit cTcAttributeMap(bool owning) : owns(owning) {}

    // AlreadyExists when the name is taken, NoMemory when it cannot be
    // stored. On success an owning map takes the attribute and gives it its
    // key as name; on failure the caller keeps it.
    tTcStatus Add(const char* name, pTcAttribute* attribute);
    // For builders of an owning map: the attribute is the map's on success
    // and destroyed on failure.
    tTcStatus Adopt(const char* name, std::unique_ptr<pTcAttribute> attribute);

    // With the listed-only flag set, unlisted attributes are passed over by
    // everything below: they behave as unknown.
    void SetListedOnly() { listedOnly = true; }

    pTcAttribute* Find(const char* name) const;
    bool Exists(const char* name) const { return Find(name) != nullptr; }
    uint16_t Count() const;
    // Malformed, with the cursor cleared, when nothing is left; Next on a
    // cursor that never started is Malformed too.
    tTcStatus First(sTcAttributeCursor& cursor) const;
    tTcStatus Next(sTcAttributeCursor& cursor) const;

    // Every attribute in map order, listed or not (the camera's walks).
    template <class Visit>
    void ForEach(Visit&& visit) const
    {
        for (const auto& [key, slot] : slots)
            visit(*slot.attribute);
    }

private:
    struct Slot {
        pTcAttribute* attribute;
        std::unique_ptr<pTcAttribute> owned; // empty in a map that does not own
    };
    // std::string compares its characters as unsigned char, a prefix
    // first: ascending byte order.
    using tSlots = std::map<std::string, Slot, std::less<>>;

    bool Visible(const Slot& slot) const { return !listedOnly || slot.attribute->IsListed(); }
    // The first visible slot from here on; fills the cursor.
    tTcStatus Settle(tSlots::const_iterator from, sTcAttributeCursor& cursor) const;

    const bool owns;
    bool listedOnly = false;
    tSlots slots;
};
