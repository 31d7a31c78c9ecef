/*
 * Ties a feature to attributes it indexes without owning them.
 */
#include "attributes/Feature.h"

tTcStatus pTcFeature::AddAttribute(const char* attributeName, pTcAttribute& attribute)
{
    tTcStatus result = attributes.Add(attributeName, &attribute);
    // Set only once indexed, so an attribute refused as a duplicate keeps its previous observer.
    if (result.Ok())
        attribute.SetObserver(this);
    return result;
}

tTcStatus pTcFeature::FindAttribute(const char* attributeName, pTcAttribute*& attribute) const
{
    pTcAttribute* found = attributes.Find(attributeName);
    if (!found)
        return tTcStatus::NotFound;
    attribute = found;
    return tTcStatus::Success;
}
