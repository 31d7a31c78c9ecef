// An attribute whose type the camera decides while it is built ("BinningX":
// an enumeration of the factors it offers, or a plain factor). Once settled
// it behaves as the generic kind of that type; the hooks convert between
// what the application sees and what the register holds.
#pragma once

#include <vector>

#include "attributes/PolyAttribute.h"
#include "attributes/gige/GigEKind.h"

class cTcGigEAttrGenericPoly : public pTcGigEKind<pTcPolyAttribute> {
public:
    explicit cTcGigEAttrGenericPoly(const sTcGigEPlace& place);

    void SettleUint(uint32_t min, uint32_t max);
    void SettleFloat(float min, float max);
    // The entries are added after settling.
    void SettleEnum() { SetType(TcAttrTypeEnum); }
    tTcStatus AddEntry(uint32_t value, const char* name) { return entries.Add(value, name); }
    cTcEnumTable& Entries() { return entries; }
    // A text of the field's width in bytes, terminator included.
    void SettleText() { SetType(TcAttrTypeString); }

    tTcStatus SetUint(uint32_t value) override;
    tTcStatus SetString(const char* text) override;
    tTcStatus SetFloat(float value) override;
    tTcStatus GetUint(uint32_t& value) override;
    tTcStatus GetString(const char*& text) override;
    tTcStatus GetFloat(float& value) override;
    tTcStatus PeekUint(uint32_t& value) override;
    tTcStatus PeekString(const char*& text) override;
    tTcStatus PeekFloat(float& value) override;

protected:
    virtual void BeforeWriteUint(uint32_t&) {}
    virtual void BeforeWriteFloat(float&) {}
    virtual void AfterReadUint(uint32_t&) {}
    virtual void AfterReadFloat(float&) {}

private:
    bool Is(uint32_t settled) const { return Type() == settled; }
    // Writes the register value, keeps what the application gave and tells.
    tTcStatus Store(uint32_t registerValue, uint32_t kept);
    tTcStatus ReadRegister(uint32_t& value, bool convert);
    tTcStatus ReadText();

    uint32_t cached = 0; // the value, or a float's bits
    std::vector<char> block;
};
