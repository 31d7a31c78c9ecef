/*
 * Treats one register bit as an Off/On choice by name, while the calls by value work on the whole
 * register. SetString, SetUint and a GetString that had to read all end in TookBit, which keeps
 * the bit for later gets and peeks by name and notifies when asked. GetUint leaves that state
 * untouched.
 */
#include "attributes/gige/GenericFlag.h"

namespace {
constexpr const char* kOff = "Off";
constexpr const char* kOn = "On";
} // namespace

pTcGigEAttrGenericFlag::pTcGigEAttrGenericFlag(const sTcGigEPlace& place, uint8_t bitIndex)
    : pTcGigEAttrGenericEnum(place), bit(bitIndex)
{
    // The enumeration's constructor has just switched caching off; a flag wants it on.
    cacheEnable = true;
    // A constructor cannot return a failure, so it is kept in status. On is added only once Off
    // went in.
    if (tTcStatus added = AddEntry(0, kOff); added.Failed())
        status = added;
    else if (tTcStatus addedOn = AddEntry(1, kOn); addedOn.Failed())
        status = addedOn;
}

tTcStatus pTcGigEAttrGenericFlag::SetString(const char* name)
{
    if (!Writable())
        return tTcStatus::Forbidden;
    uint32_t wanted = 0;
    if (tTcStatus known = entries.ValueOf(name, wanted); known.Failed())
        return known;
    uint32_t reg = 0;
    // Read from the camera even when the bit is cached, because the register's other bits have to
    // be written back as they are now.
    if (tTcStatus read = Registers()->ReadUint32(Address(), reg); read.Failed())
        return read;
    sTcRegisterField one{0, 0, bit, 1};
    if (tTcStatus written = Registers()->WriteUint32(Address(), TcInsertField(reg, wanted, one));
        written.Failed())
        return written;
    TookBit(wanted, true);
    return tTcStatus::Success;
}

tTcStatus pTcGigEAttrGenericFlag::GetString(const char*& name)
{
    if (!Readable())
        return tTcStatus::Forbidden;
    if (!ServesCache()) {
        uint32_t reg = 0;
        if (tTcStatus read = Registers()->ReadUint32(Address(), reg); read.Failed())
            return read;
        // With bit 3, a register of 0xD gives (0xD >> 3) & 1 = 1, which is On.
        uint32_t now = (reg >> bit) & 1u;
        // cached starts at 0, so a first read that finds Off tells nobody, while a first On does.
        TookBit(now, now != cached);
    }
    name = cached ? kOn : kOff;
    return tTcStatus::Success;
}

tTcStatus pTcGigEAttrGenericFlag::PeekString(const char*& name)
{
    if (!Readable())
        return tTcStatus::Forbidden;
    name = cached ? kOn : kOff;
    return tTcStatus::Success;
}

// By value the flag is the enumeration over the whole register: 0 and 1
// only, whatever its bit, and always from the camera.
tTcStatus pTcGigEAttrGenericFlag::SetUint(uint32_t value)
{
    if (!Writable())
        return tTcStatus::Forbidden;
    if (value > 1)
        return tTcStatus::OutOfRange;
    if (tTcStatus written = Registers()->WriteUint32(Address(), value); written.Failed())
        return written;
    // The kept bit is cut out of the whole value written: writing 1 means On for bit 0, but leaves
    // a flag at bit 3 Off.
    TookBit((value >> bit) & 1u, true);
    return tTcStatus::Success;
}

tTcStatus pTcGigEAttrGenericFlag::GetUint(uint32_t& value)
{
    if (!Readable())
        return tTcStatus::Forbidden;
    uint32_t reg = 0;
    if (tTcStatus read = Registers()->ReadUint32(Address(), reg); read.Failed())
        return read;
    // A register of 4 is refused here, though GetString can still name the flag's own bit.
    if (reg > 1)
        return tTcStatus::OutOfRange;
    value = reg;
    return tTcStatus::Success;
}

void pTcGigEAttrGenericFlag::TookBit(uint32_t now, bool tell)
{
    cached = now;
    // Takes over cacheEnable, so after DisableCache this clears the validity instead of setting
    // it. cached is updated regardless, which is what PeekString answers from.
    if (!Volatile())
        cacheValid = cacheEnable;
    if (tell)
        NotifyChanged();
}
