/*
 * Serves one attribute in whichever of four types it was settled as: unsigned, float, enumeration
 * or text. Accessors check the settled type before the access flag, so a call of the wrong type
 * answers WrongType even where access is forbidden. Numbers, entry values and float bits share the
 * one cached word, while text has its own block and string. Settling has to come before use, since
 * it sets the type and limits the accessors test against.
 */
#include "attributes/gige/GenericPoly.h"

#include <cstring>

#include "attributes/gige/TextBlock.h"

namespace {

uint32_t BitsOf(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The inverse of BitsOf, used to hand a cached float back out.
float FloatOf(uint32_t bits)
{
    float value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace

cTcGigEAttrGenericPoly::cTcGigEAttrGenericPoly(const sTcGigEPlace& place) : pTcGigEKind(place)
{
}

// Both limits belong to the range: after SettleUint(1, 4), SetUint takes 1 and 4 and refuses 0 and
// 5.
void cTcGigEAttrGenericPoly::SettleUint(uint32_t min, uint32_t max)
{
    SetType(TcAttrTypeUint32);
    minimumUint = min;
    maximumUint = max;
}

void cTcGigEAttrGenericPoly::SettleFloat(float min, float max)
{
    SetType(TcAttrTypeFloat32);
    minimumFloat = min;
    maximumFloat = max;
}

tTcStatus cTcGigEAttrGenericPoly::SetUint(uint32_t value)
{
    if (!Is(TcAttrTypeUint32) && !Is(TcAttrTypeEnum))
        return tTcStatus::WrongType;
    if (!Writable())
        return tTcStatus::Forbidden;
    const char* name = nullptr;
    // A plain number is judged by its limits, an entry value by whether the table has a name for
    // it.
    if (Is(TcAttrTypeUint32) ? value < minimumUint || value > maximumUint
                             : entries.NameOf(value, name).Failed())
        return tTcStatus::OutOfRange;
    // The hook changes a copy, so the register gets the converted value and the cache keeps the
    // application's. With an override that halves, setting 8 would write 4 and keep 8.
    uint32_t converted = value;
    BeforeWriteUint(converted);
    return Store(converted, value);
}

tTcStatus cTcGigEAttrGenericPoly::SetString(const char* newText)
{
    if (Is(TcAttrTypeEnum)) {
        if (!Writable())
            return tTcStatus::Forbidden;
        uint32_t value = 0;
        if (tTcStatus known = entries.ValueOf(newText, value); known.Failed())
            return known;
        return Store(value, value); // by name the entry's value goes as it is
    }
    if (!Is(TcAttrTypeString))
        return tTcStatus::WrongType;
    if (!Writable())
        return tTcStatus::Forbidden;
    // Built in a local vector, so that neither a text that does not fit nor a failed write
    // disturbs the block and text already held.
    std::vector<char> written;
    if (tTcStatus fits = TcPlaceText(newText, Field().bitWidth, written); fits.Failed())
        return fits;
    if (tTcStatus status = TcWriteBlock(*Registers(), Address(), Field().bitWidth, written);
        status.Failed())
        return status;
    block.swap(written);
    text = TcBlockText(block);
    if (!Volatile())
        cacheValid = true;
    NotifyChanged();
    return tTcStatus::Success;
}

tTcStatus cTcGigEAttrGenericPoly::SetFloat(float value)
{
    if (!Is(TcAttrTypeFloat32))
        return tTcStatus::WrongType;
    if (!Writable())
        return tTcStatus::Forbidden;
    // Negated as a whole so that NaN, for which both comparisons are false, is refused; testing
    // for below or above the limits would let it through.
    if (!(value >= minimumFloat && value <= maximumFloat))
        return tTcStatus::OutOfRange;
    float converted = value;
    BeforeWriteFloat(converted);
    if (tTcStatus written = Registers()->WriteFloat32(Address(), converted); written.Failed())
        return written;
    if (Caches()) {
        cacheValid = true;
        // Keeps the value as the application gave it, because GetFloat hands out the cache without
        // running AfterReadFloat.
        cached = BitsOf(value);
    }
    NotifyChanged();
    return tTcStatus::Success;
}

tTcStatus cTcGigEAttrGenericPoly::GetUint(uint32_t& value)
{
    if (!Is(TcAttrTypeUint32) && !Is(TcAttrTypeEnum))
        return tTcStatus::WrongType;
    if (!Readable())
        return tTcStatus::Forbidden;
    return ReadRegister(value, true);
}

tTcStatus cTcGigEAttrGenericPoly::GetString(const char*& out)
{
    if (Is(TcAttrTypeEnum)) {
        if (!Readable())
            return tTcStatus::Forbidden;
        uint32_t value = 0;
        if (tTcStatus read = ReadRegister(value, false); read.Failed())
            return read;
        return entries.NameOf(value, out);
    }
    if (!Is(TcAttrTypeString))
        return tTcStatus::WrongType;
    if (!Readable())
        return tTcStatus::Forbidden;
    if (!ServesCache())
        if (tTcStatus read = ReadText(); read.Failed())
            return read;
    // Points into this object's own text, so the caller may use it only until a later read or
    // write replaces that text.
    out = text.c_str();
    return tTcStatus::Success;
}

tTcStatus cTcGigEAttrGenericPoly::GetFloat(float& value)
{
    if (!Is(TcAttrTypeFloat32))
        return tTcStatus::WrongType;
    if (!Readable())
        return tTcStatus::Forbidden;
    if (ServesCache()) {
        value = FloatOf(cached);
        return tTcStatus::Success;
    }
    float read = 0;
    if (tTcStatus status = Registers()->ReadFloat32(Address(), read); status.Failed())
        return status;
    // Has to come before the range test, because the limits are in the application's terms and not
    // the register's.
    AfterReadFloat(read);
    if (!(read >= minimumFloat && read <= maximumFloat))
        return tTcStatus::OutOfRange;
    // Compared as bits, so 0.0 and -0.0 count as different. With caching on, each accepted read
    // that reached the register tells; with it off, only one that differs from the bits last kept.
    bool tell = BitsOf(read) != cached || Caches();
    if (Caches()) {
        cacheValid = true;
        cached = BitsOf(read);
    }
    value = read;
    if (tell)
        NotifyChanged();
    return tTcStatus::Success;
}

tTcStatus cTcGigEAttrGenericPoly::PeekUint(uint32_t& value)
{
    if (!Is(TcAttrTypeUint32) && !Is(TcAttrTypeEnum))
        return tTcStatus::WrongType;
    if (!Readable())
        return tTcStatus::Forbidden;
    // Neither traffic nor a validity test: this is 0 until something was kept, and after
    // Invalidate it is still the last value kept.
    value = cached;
    return tTcStatus::Success;
}

tTcStatus cTcGigEAttrGenericPoly::PeekString(const char*& out)
{
    if (!Is(TcAttrTypeEnum) && !Is(TcAttrTypeString))
        return tTcStatus::WrongType;
    if (!Readable())
        return tTcStatus::Forbidden;
    // Before anything was kept this looks up 0, so the answer then depends on whether the table
    // has an entry for 0.
    if (Is(TcAttrTypeEnum))
        return entries.NameOf(cached, out);
    out = text.c_str();
    return tTcStatus::Success;
}

tTcStatus cTcGigEAttrGenericPoly::PeekFloat(float& value)
{
    if (!Is(TcAttrTypeFloat32))
        return tTcStatus::WrongType;
    if (!Readable())
        return tTcStatus::Forbidden;
    value = FloatOf(cached);
    return tTcStatus::Success;
}

// The cache and the dependents come after the write, so a failed write leaves the old value in
// place and tells nobody.
tTcStatus cTcGigEAttrGenericPoly::Store(uint32_t registerValue, uint32_t kept)
{
    if (tTcStatus written = TcWriteField(*this, registerValue); written.Failed())
        return written;
    if (Caches()) {
        cacheValid = true;
        cached = kept;
    }
    NotifyChanged();
    return tTcStatus::Success;
}

// The value as the application sees it: as a number converted by the hook,
// as an entry value unconverted (the register holds the entry's value).
tTcStatus cTcGigEAttrGenericPoly::ReadRegister(uint32_t& value, bool convert)
{
    if (ServesCache()) {
        value = cached;
        return tTcStatus::Success;
    }
    uint32_t read = 0;
    if (tTcStatus status = TcReadField(*this, read); status.Failed())
        return status;
    if (convert)
        AfterReadUint(read);
    const char* name = nullptr;
    // A refused value returns before the cache, the caller's variable or the dependents are
    // touched.
    if (Is(TcAttrTypeUint32) ? read < minimumUint || read > maximumUint
                             : entries.NameOf(read, name).Failed())
        return tTcStatus::OutOfRange;
    // Unlike GetFloat, caching alone is no reason to tell. With caching off, cached stays as it
    // was: a register holding 5 against a kept 0 tells on each read.
    bool tell = read != cached;
    if (Caches()) {
        cacheValid = true;
        cached = read;
    }
    value = read;
    if (tell)
        NotifyChanged();
    return tTcStatus::Success;
}

// The new text is not compared with the old one, so each successful read from the camera tells,
// even when nothing changed.
tTcStatus cTcGigEAttrGenericPoly::ReadText()
{
    if (tTcStatus read = TcReadBlock(*Registers(), Address(), Field().bitWidth, block);
        read.Failed())
        return read;
    text = TcBlockText(block);
    if (!Volatile())
        cacheValid = true;
    NotifyChanged();
    return tTcStatus::Success;
}
