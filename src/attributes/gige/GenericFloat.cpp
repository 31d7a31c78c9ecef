/*
 * Moves a float between the application and its register, testing it against the limits before a
 * write and after a read. Successful transfers end in Took, which fills the cache and decides
 * whether dependents are told.
 */
#include "attributes/gige/GenericFloat.h"

pTcGigEAttrGenericFloat::pTcGigEAttrGenericFloat(const sTcGigEPlace& place, float min, float max)
    : pTcGigEKind(place)
{
    minimum = min;
    maximum = max;
}

tTcStatus pTcGigEAttrGenericFloat::SetFloat(float value)
{
    if (!Writable())
        return tTcStatus::Forbidden;
    if (!InRange(value))
        return tTcStatus::OutOfRange;
    if (tTcStatus written = Registers()->WriteFloat32(Address(), value); written.Failed())
        return written;
    Took(value, false);
    return tTcStatus::Success;
}

tTcStatus pTcGigEAttrGenericFloat::GetFloat(float& value)
{
    if (!Readable())
        return tTcStatus::Forbidden;
    if (ServesCache()) {
        value = cached;
        return tTcStatus::Success;
    }
    float read = 0;
    if (tTcStatus status = Registers()->ReadFloat32(Address(), read); status.Failed())
        return status;
    // Tested before value is assigned, so a refused reading leaves the caller's variable and the
    // cache alone and tells nobody.
    if (!InRange(read))
        return tTcStatus::OutOfRange;
    value = read;
    Took(read, true);
    return tTcStatus::Success;
}

tTcStatus pTcGigEAttrGenericFloat::PeekFloat(float& value)
{
    if (!Readable())
        return tTcStatus::Forbidden;
    value = cached;
    return tTcStatus::Success;
}

void pTcGigEAttrGenericFloat::Took(float value, bool fromRead)
{
    // With caching off, cached is not updated below, so a read is compared with the last value
    // kept, or with 0 if there was none.
    bool tell = !fromRead || Caches() || value != cached;
    if (Caches()) {
        cacheValid = true;
        cached = value;
    }
    if (tell)
        NotifyChanged();
}
