/*
 * Checks an unsigned value against its limits and moves it to or from a register field. Both
 * directions finish in Took, which updates the cache and notifies; a get that the cache can answer
 * skips the register and Took alike.
 */
#include "attributes/gige/GenericUint.h"

pTcGigEAttrGenericUint::pTcGigEAttrGenericUint(const sTcGigEPlace& place, uint32_t min,
                                               uint32_t max)
    : pTcGigEKind(place)
{
    minimum = min;
    maximum = max;
}

tTcStatus pTcGigEAttrGenericUint::SetUint(uint32_t value)
{
    // Access is tested before range, so an out-of-range value on a read-only attribute answers
    // Forbidden. Neither refusal causes any traffic.
    if (!Writable())
        return tTcStatus::Forbidden;
    if (!InRange(value))
        return tTcStatus::OutOfRange;
    if (tTcStatus written = TcWriteField(*this, value); written.Failed())
        return written;
    Took(value, false);
    return tTcStatus::Success;
}

tTcStatus pTcGigEAttrGenericUint::GetUint(uint32_t& value)
{
    if (!Readable())
        return tTcStatus::Forbidden;
    if (ServesCache()) {
        value = cached;
        return tTcStatus::Success;
    }
    uint32_t read = 0;
    if (tTcStatus status = TcReadField(*this, read); status.Failed())
        return status;
    if (!InRange(read))
        return tTcStatus::OutOfRange;
    value = read;
    Took(read, true);
    return tTcStatus::Success;
}

tTcStatus pTcGigEAttrGenericUint::PeekUint(uint32_t& value)
{
    if (!Readable())
        return tTcStatus::Forbidden;
    value = cached;
    return tTcStatus::Success;
}

void pTcGigEAttrGenericUint::Took(uint32_t value, bool fromRead)
{
    // A cached attribute tells on every value that reached the camera; an
    // uncached one only when a read differs from what it last kept.
    bool tell = !fromRead || Caches() || value != cached;
    // With caching off, cached keeps its old value, 0 if nothing was ever kept, so a register
    // holding 7 then tells on each read.
    if (Caches()) {
        cacheValid = true;
        cached = value;
    }
    if (tell)
        NotifyChanged();
}
