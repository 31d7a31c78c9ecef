/*
 * Moves a value between the caller, a table of named entries and a register field. Both setters
 * check the value against the table and then share WriteEntry; the getters, and a peek without a
 * valid cache, share ReadEntry, which a subclass can override. The two helpers remember the last
 * value seen even when caching is off.
 */
#include "attributes/gige/GenericEnum.h"

pTcGigEAttrGenericEnum::pTcGigEAttrGenericEnum(const sTcGigEPlace& place) : pTcGigEKind(place)
{
    // Overrides the default of true from the base, so a derived kind that wants caching has to set
    // it again in its own constructor.
    cacheEnable = false;
}

tTcStatus pTcGigEAttrGenericEnum::SetString(const char* name)
{
    if (!Writable())
        return tTcStatus::Forbidden;
    uint32_t value = 0;
    if (tTcStatus known = entries.ValueOf(name, value); known.Failed())
        return known;
    return WriteEntry(value);
}

tTcStatus pTcGigEAttrGenericEnum::SetUint(uint32_t value)
{
    if (!Writable())
        return tTcStatus::Forbidden;
    // The name itself is not used; the lookup is there to refuse a value that is no entry before
    // anything is written.
    const char* name = nullptr;
    if (tTcStatus known = entries.NameOf(value, name); known.Failed())
        return known;
    return WriteEntry(value);
}

tTcStatus pTcGigEAttrGenericEnum::GetString(const char*& name)
{
    if (!Readable())
        return tTcStatus::Forbidden;
    uint32_t value = 0;
    if (tTcStatus read = ReadEntry(value); read.Failed())
        return read;
    return entries.NameOf(value, name);
}

tTcStatus pTcGigEAttrGenericEnum::GetUint(uint32_t& value)
{
    if (!Readable())
        return tTcStatus::Forbidden;
    return ReadEntry(value);
}

tTcStatus pTcGigEAttrGenericEnum::PeekString(const char*& name)
{
    if (!Readable())
        return tTcStatus::Forbidden;
    // With no valid cache a peek goes to the camera, so it can fail and can notify dependents just
    // as a get does.
    uint32_t value = cached;
    if (!cacheValid)
        if (tTcStatus read = ReadEntry(value); read.Failed())
            return read;
    return entries.NameOf(value, name);
}

tTcStatus pTcGigEAttrGenericEnum::WriteEntry(uint32_t value)
{
    if (tTcStatus written = TcWriteField(*this, value); written.Failed())
        return written;
    cached = value; // uncached too: the next read compares against it
    cachedKnown = true;
    if (Caches())
        cacheValid = true;
    NotifyChanged();
    return tTcStatus::Success;
}

tTcStatus pTcGigEAttrGenericEnum::ReadEntry(uint32_t& value)
{
    if (ServesCache()) {
        value = cached;
        return tTcStatus::Success;
    }
    uint32_t read = 0;
    if (tTcStatus status = TcReadField(*this, read); status.Failed())
        return status;
    // The lookup, the comparison and the cache below all work on the converted value, not on the
    // raw register content.
    read = FromRegister(read);
    const char* name = nullptr;
    if (tTcStatus known = entries.NameOf(read, name); known.Failed())
        return known;
    // Even an uncached enumeration remembers the last value, so that a read
    // tells only of a change.
    bool tell = !cachedKnown || read != cached;
    // A first read of 0 still tells, although cached starts at 0, because cachedKnown was false; a
    // second 0 does not.
    cached = read;
    cachedKnown = true;
    if (Caches())
        cacheValid = true;
    value = read;
    if (tell)
        NotifyChanged();
    return tTcStatus::Success;
}
