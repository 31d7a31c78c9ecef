// The addresses of the link as texts: the camera's and the host adapter's
// hardware and IP addresses. All but the camera's IP address are kept once
// formatted, whatever the cache setting: they do not change while the
// camera is open.
#pragma once

#include <cstdint>
#include <string>

#include "attributes/StrAttribute.h"

class cTcGigESession;
class pTcRegInterface;

// "a.b.c.d" of an address in host order.
std::string TcDottedText(uint32_t address);
// "aa-bb-cc-dd-ee-ff", most significant byte first.
std::string TcMacText(const uint8_t* mac);

class pTcGigEAttrAddressText : public pTcStrAttribute {
public:
    tTcStatus SetString(const char*) override { return tTcStatus::Forbidden; }
    tTcStatus GetString(const char*& shown) override;
    tTcStatus PeekString(const char*& shown) override;

protected:
    pTcGigEAttrAddressText(uint32_t flags, const char* category, bool keeps);
    virtual tTcStatus Format(std::string& formatted) = 0;

private:
    const bool keeps;
    bool kept = false;
};

// Registers 0x8 (low 16 bits: the first two bytes) and 0xC.
class cTcGigEAttrDeviceAddress : public pTcGigEAttrAddressText {
public:
    explicit cTcGigEAttrDeviceAddress(pTcRegInterface& registers);

private:
    tTcStatus Format(std::string& formatted) override;
    pTcRegInterface& registers;
};

class cTcGigEAttrHostAddress : public pTcGigEAttrAddressText {
public:
    explicit cTcGigEAttrHostAddress(cTcGigESession& session);

private:
    tTcStatus Format(std::string& formatted) override;
    cTcGigESession& session;
};

// Register 0x24, read every time: the camera may take a new address.
class cTcGigEAttrDeviceIP : public pTcGigEAttrAddressText {
public:
    explicit cTcGigEAttrDeviceIP(pTcRegInterface& registers);

private:
    tTcStatus Format(std::string& formatted) override;
    pTcRegInterface& registers;
};

// The adapter the session talks through.
class cTcGigEAttrHostIP : public pTcGigEAttrAddressText {
public:
    explicit cTcGigEAttrHostIP(cTcGigESession& session);

private:
    tTcStatus Format(std::string& formatted) override;
    cTcGigESession& session;
};
