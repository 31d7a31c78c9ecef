// Where a master's stream goes: the session's multicast flag and group.
// Neither may change while capturing, since the stream is set up then.
#pragma once

#include "attributes/EnumAttribute.h"
#include "attributes/StrAttribute.h"

class cTcGigESession;
class pTcRegInterface;

// "Off" = 0, "On" = 1; the session starts "Off".
class cTcGigEAttrMulticastEnable : public pTcEnumAttribute {
public:
    cTcGigEAttrMulticastEnable(pTcRegInterface& registers, cTcGigESession& session);

    tTcStatus SetString(const char* name) override;
    tTcStatus SetUint(uint32_t value) override;
    tTcStatus GetString(const char*& name) override;
    tTcStatus GetUint(uint32_t& value) override;
    tTcStatus PeekString(const char*& name) override { return GetString(name); }

private:
    tTcStatus Take(uint32_t value);

    pTcRegInterface& registers;
    cTcGigESession& session;
};

// The dotted group address; a changed address must be a multicast one.
class cTcGigEAttrMulticastIP : public pTcStrAttribute {
public:
    cTcGigEAttrMulticastIP(pTcRegInterface& registers, cTcGigESession& session);

    tTcStatus SetString(const char* dotted) override;
    tTcStatus GetString(const char*& dotted) override;
    tTcStatus PeekString(const char*& dotted) override { return GetString(dotted); }

private:
    pTcRegInterface& registers;
    cTcGigESession& session;
};

// Whether the address (host order) lies in 224.0.0.0 to 239.255.255.255.
inline constexpr bool TcIsMulticast(uint32_t address)
{
    return (address >> 28) == 0xE;
}
