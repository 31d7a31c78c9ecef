/*
 * Filters attribute changes down to those of one mode attribute and passes its entry name to the
 * derived feature's React, with helpers to find attributes and to switch their volatile flag.
 */
#include "attributes/catalogue/ModeFeature.h"

#include <cstring>

void pTcGigEModeFeature::OnAttributeChanged(pTcAttribute& changed)
{
    // The comparison is by address. A mode attribute that was not built gives null, which matches
    // nothing, so the change is ignored.
    if (reacting || Find(modeName) != &changed)
        return;
    reacting = true;
    const char* entry = nullptr;
    if (changed.PeekString(entry).Ok())
        React(changed, entry);
    reacting = false;
}

pTcAttribute* pTcGigEModeFeature::Find(const char* attributeName) const
{
    pTcAttribute* found = nullptr;
    return FindAttribute(attributeName, found).Ok() ? found : nullptr;
}

void pTcGigEModeFeature::SetVolatile(pTcAttribute& attribute, bool isVolatile)
{
    uint32_t flags = attribute.Flags();
    // Touches the volatile bit alone, leaving the read, write and other flags as they were.
    attribute.SetFlags(isVolatile ? flags | TcFlagVolatile : flags & ~uint32_t{TcFlagVolatile});
}

void pTcGigEModeFeature::FollowOneShot(pTcAttribute& mode, const char* entry)
{
    SetVolatile(mode, std::strcmp(entry, "AutoOnce") == 0);
}

bool TcIsAutomaticMode(const char* entry)
{
    return std::strcmp(entry, "Auto") == 0 || std::strcmp(entry, "AutoOnce") == 0;
}
