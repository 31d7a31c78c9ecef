// The base of every attribute: what the attribute exports show of it (type,
// flags, category, impact), where it lives in the camera's registers, and
// the typed operations, each answering WrongType unless a kind offers it.
//
// Attributes take no locks: they run under their camera's lock.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/Base.h"
#include "tessra.h"

class cTcAttributeMap;
class pTcFeature;
class pTcRegInterface;

// A register field: the attribute reads and writes base + offset; a width
// of 32 is the whole register.
struct sTcRegisterField {
    uint32_t base = 0;
    uint32_t offset = 0;
    uint8_t bitOffset = 0;
    uint8_t bitWidth = 32;
};

class pTcAttribute : public pTcBase {
public:
    ~pTcAttribute() override = default;

    uint32_t Type() const { return type; }
    uint32_t Flags() const { return flags; }
    // Features switch the volatile bit at run time.
    void SetFlags(uint32_t newFlags) { flags = newFlags; }
    const char* Category() const { return category; }
    // Null when a write changes no other category.
    const char* Impact() const { return impact; }
    // The key of the camera's attribute map; null until added to it.
    const char* Name() const { return name; }
    void SetName(const char* mapKey) { name = mapKey; }
    void SetAvailable(bool isAvailable) { available = isAvailable; }
    pTcFeature* Observer() const { return observer; }
    void SetObserver(pTcFeature* feature) { observer = feature; }

    void Place(pTcRegInterface* registers, const sTcRegisterField& field);
    pTcRegInterface* Registers() const { return registerInterface; }
    const sTcRegisterField& Field() const { return field; }
    uint32_t Address() const { return field.base + field.offset; }

    // After a change of this attribute, dependent hears of it with tag.
    // Links are one-way.
    tTcStatus AddDependent(pTcAttribute& dependent, uint32_t tag = 0);

    virtual bool IsListed() const { return true; }
    virtual bool IsAvailable() const { return available; }
    // The first walk of the build, and again when the camera is back.
    virtual tTcStatus OnOpen() { return tTcStatus::Success; }
    // The second walk of the build, with the whole map to link against.
    virtual tTcStatus OnLink(cTcAttributeMap&) { return tTcStatus::Success; }
    // Kinds whose range lives in registers read it again.
    virtual tTcStatus ReloadLimits() { return tTcStatus::Success; }
    // Cached kinds forget their value.
    virtual void Invalidate() {}
    virtual uint32_t TextLength() const { return 0; }

    virtual tTcStatus SetString(const char* text);
    virtual tTcStatus SetFloat(float value);
    virtual tTcStatus SetUint(uint32_t value);
    // The text stays valid until the attribute changes or is destroyed.
    virtual tTcStatus GetString(const char*& text);
    virtual tTcStatus GetFloat(float& value);
    virtual tTcStatus GetUint(uint32_t& value);
    // The cached value, without camera traffic.
    virtual tTcStatus PeekString(const char*& text);
    virtual tTcStatus PeekFloat(float& value);
    virtual tTcStatus PeekUint(uint32_t& value);
    virtual tTcStatus Run();
    // The entry names joined with ","; length without the terminator.
    virtual tTcStatus RangeEnum(const char*& text, uint32_t& length);
    virtual tTcStatus RangeFloat(float& min, float& max);
    virtual tTcStatus RangeUint(uint32_t& min, uint32_t& max);
    virtual tTcStatus IsInvalid(bool& invalid);
    // Cached kinds stop caching (monitor access: another application may
    // change the camera).
    virtual void DisableCache() {}
    virtual void OnDependencyChanged(uint32_t, pTcAttribute&) {}

protected:
    pTcAttribute(uint32_t attributeType, uint32_t attributeFlags, const char* attributeCategory,
                 const char* attributeImpact);

    // Polymorphic kinds settle their type while they are built.
    void SetType(uint32_t settled) { type = settled; }
    // Tells the dependents, in link order, then the feature.
    void NotifyChanged();

private:
    bool available = true;
    uint32_t flags;
    uint32_t type;
    const char* impact;
    const char* category;
    sTcRegisterField field;
    pTcRegInterface* registerInterface = nullptr;
    pTcFeature* observer = nullptr;
    const char* name = nullptr;
    std::vector<std::pair<pTcAttribute*, uint32_t>> dependents;
};
