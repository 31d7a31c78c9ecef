// One of a set of named register values. Set by name or by value; a get
// answers the name or the value the register holds, OutOfRange when the
// camera holds a value that is no entry. Uncached unless a kind enables it.
#pragma once

#include "attributes/EnumAttribute.h"
#include "attributes/gige/GigEKind.h"

class pTcGigEAttrGenericEnum : public pTcGigEKind<pTcEnumAttribute> {
public:
    explicit pTcGigEAttrGenericEnum(const sTcGigEPlace& place);

    // Builders add the entries in the catalogue's order.
    tTcStatus AddEntry(uint32_t value, const char* name) { return entries.Add(value, name); }
    cTcEnumTable& Entries() { return entries; }
    uint32_t EntryCount() const { return entries.Count(); }

    tTcStatus SetString(const char* name) override;
    tTcStatus SetUint(uint32_t value) override;
    tTcStatus GetString(const char*& name) override;
    tTcStatus GetUint(uint32_t& value) override;
    tTcStatus PeekString(const char*& name) override;

    // Mode enumerations that offer an automatic mode.
    bool HasAutomaticModes() const { return automaticModes; }
    void SetAutomaticModes(bool offered) { automaticModes = offered; }

protected:
    // Writes an entry's value, keeps it when caching applies and tells.
    tTcStatus WriteEntry(uint32_t value);
    // The register's value, from the cache when it may answer; a value that
    // is no entry is OutOfRange and changes nothing.
    virtual tTcStatus ReadEntry(uint32_t& value);
    // The entry value a register value stands for; most kinds take it as is.
    virtual uint32_t FromRegister(uint32_t read) const { return read; }

    uint32_t cached = 0;
    bool cachedKnown = false; // a value was read or written since the build
    bool automaticModes = false;
};
