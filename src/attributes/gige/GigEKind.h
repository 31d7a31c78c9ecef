// What every GigE attribute kind shares: where its value lives, the
// validity bit that judges it, and the cache rules. A kind caches when it is
// not volatile and its cache is enabled; monitor opens disable the cache,
// since another application may change the camera.
#pragma once

#include "attributes/gige/RegisterAccess.h"

struct sTcGigEPlace {
    pTcRegInterface* registers = nullptr;
    sTcRegisterField field;
    uint32_t flags = TcFlagRead | TcFlagWrite;
    const char* category = "";
    const char* impact = nullptr;
    sTcValidityBit validity;
};

// A whole register at base + offset, shown with these flags under category.
inline sTcGigEPlace TcRegisterPlace(pTcRegInterface& registers, uint32_t base, uint32_t offset,
                                    uint32_t flags, const char* category,
                                    const char* impact = nullptr, sTcValidityBit validity = {})
{
    sTcGigEPlace place;
    place.registers = &registers;
    place.field = {base, offset, 0, 32};
    place.flags = flags;
    place.category = category;
    place.impact = impact;
    place.validity = validity;
    return place;
}

template <class Typed>
class pTcGigEKind : public Typed {
public:
    tTcStatus IsInvalid(bool& invalid) override
    {
        return TcReadValidity(this->Registers(), validity, invalid);
    }
    void Invalidate() override { cacheValid = false; }
    void DisableCache() override
    {
        cacheEnable = false;
        cacheValid = false;
    }

protected:
    explicit pTcGigEKind(const sTcGigEPlace& place)
        : Typed(place.flags, place.category, place.impact), validity(place.validity)
    {
        this->Place(place.registers, place.field);
    }

    bool Readable() const { return (this->Flags() & TcFlagRead) != 0; }
    bool Writable() const { return (this->Flags() & TcFlagWrite) != 0; }
    bool Volatile() const { return (this->Flags() & TcFlagVolatile) != 0; }
    // Whether a value read or written is kept.
    bool Caches() const { return cacheEnable && !Volatile(); }
    // Whether a get may answer from the cache.
    bool ServesCache() const { return cacheValid && !Volatile(); }

    bool cacheEnable = true;
    bool cacheValid = false;
    sTcValidityBit validity;
};
