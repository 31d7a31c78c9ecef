/*
 * Stores attributes under copied names and walks them in key order. Lookup, counting and iteration
 * share one visibility test, while Add sees hidden entries too, so a name can be taken although
 * Find returns null.
 */
#include "attributes/AttributeMap.h"

#include <new>

tTcStatus cTcAttributeMap::Add(const char* name, pTcAttribute* attribute)
{
    try {
        // The slot starts without an owner, so a duplicate name or a failed allocation leaves the
        // attribute with the caller.
        auto [stored, added] = slots.emplace(name, Slot{attribute, nullptr});
        if (!added)
            return tTcStatus::AlreadyExists;
        if (owns) {
            stored->second.owned.reset(attribute);
            // Points into the map's own key, which stays put while other entries are added.
            attribute->SetName(stored->first.c_str());
        }
    } catch (const std::bad_alloc&) {
        return tTcStatus::NoMemory;
    }
    return tTcStatus::Success;
}

tTcStatus cTcAttributeMap::Adopt(const char* name, std::unique_ptr<pTcAttribute> attribute)
{
    if (!owns)
        return tTcStatus::NotSupported;
    tTcStatus result = Add(name, attribute.get());
    // Add has already stored the same pointer as owned; without the release it would be deleted
    // twice.
    if (result.Ok())
        attribute.release(); // the map's now
    return result;
}

pTcAttribute* cTcAttributeMap::Find(const char* name) const
{
    auto found = slots.find(std::string_view(name));
    if (found == slots.end() || !Visible(found->second))
        return nullptr;
    return found->second.attribute;
}

uint16_t cTcAttributeMap::Count() const
{
    size_t count = 0;
    for (const auto& [key, slot] : slots)
        count += Visible(slot) ? 1 : 0;
    return static_cast<uint16_t>(count);
}

tTcStatus cTcAttributeMap::Settle(tSlots::const_iterator from, sTcAttributeCursor& cursor) const
{
    while (from != slots.end() && !Visible(from->second))
        ++from;
    if (from == slots.end()) {
        cursor = {};
        return tTcStatus::Malformed;
    }
    cursor = {from->first.c_str(), from->second.attribute};
    return tTcStatus::Success;
}

tTcStatus cTcAttributeMap::First(sTcAttributeCursor& cursor) const
{
    return Settle(slots.begin(), cursor);
}

tTcStatus cTcAttributeMap::Next(sTcAttributeCursor& cursor) const
{
    if (!cursor.name) {
        cursor = {};
        return tTcStatus::Malformed;
    }
    // Continues from the name, not a stored iterator: after "AcqEndTriggerDelay" the first greater
    // key may be "AcquisitionMode".
    return Settle(slots.upper_bound(std::string_view(cursor.name)), cursor);
}
