/*
 * Turns the link's addresses into text when asked. GetString is the common path: it calls the
 * derived class's Format, stores the result in text and hands out a pointer into that buffer. The
 * derived classes differ only in their source, which is a camera register, the session's adapter
 * MAC or the adapter list, and in whether the text is kept. A kept text is formatted once and then
 * served from the buffer.
 */
#include "attributes/catalogue/AddressText.h"

#include <cstdio>

#include "attributes/RegInterface.h"
#include "core/Adapters.h"
#include "gige/control/Session.h"

namespace {

constexpr uint32_t kMacHigh = 0x8;
constexpr uint32_t kMacLow = 0xC;
constexpr uint32_t kCurrentIp = 0x24;
constexpr uint32_t kKeptFlags = TcFlagRead | TcFlagConst;

constexpr const char* kEthernet = "/GigE/Ethernet";
constexpr const char* kIp = "/GigE/IP";

} // namespace

std::string TcDottedText(uint32_t address)
{
    // Four numbers of up to three digits and three dots take 15 characters, plus the terminator.
    // Masking each byte with 0xFF keeps the text within that.
    char text[16] = {};
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", (address >> 24) & 0xFF, (address >> 16) & 0xFF,
                  (address >> 8) & 0xFF, address & 0xFF);
    return text;
}

std::string TcMacText(const uint8_t* mac)
{
    // Six pairs of digits and five dashes take 17 characters, plus the terminator. The caller must
    // pass at least six bytes.
    char text[18] = {};
    std::snprintf(text, sizeof text, "%02x-%02x-%02x-%02x-%02x-%02x", mac[0], mac[1], mac[2],
                  mac[3], mac[4], mac[5]);
    return text;
}

pTcGigEAttrAddressText::pTcGigEAttrAddressText(uint32_t flags, const char* category, bool keepsText)
    : pTcStrAttribute(flags, category), keeps(keepsText)
{
}

tTcStatus pTcGigEAttrAddressText::GetString(const char*& shown)
{
    if (!kept) {
        // Formatting into a local means a failure changes neither text nor kept, so the previous
        // text survives and the next call tries again.
        std::string formatted;
        if (tTcStatus status = Format(formatted); status.Failed())
            return status;
        text = std::move(formatted);
        kept = keeps;
    }
    // The pointer leads into this attribute's buffer, so a later GetString that formats again can
    // invalidate it.
    shown = text.c_str();
    return tTcStatus::Success;
}

// Shows the last formatted text without touching the camera or the adapter list; before the first
// successful GetString that is an empty string.
tTcStatus pTcGigEAttrAddressText::PeekString(const char*& shown)
{
    shown = text.c_str();
    return tTcStatus::Success;
}

cTcGigEAttrDeviceAddress::cTcGigEAttrDeviceAddress(pTcRegInterface& owner)
    : pTcGigEAttrAddressText(kKeptFlags, kEthernet, true), registers(owner)
{
}

tTcStatus cTcGigEAttrDeviceAddress::Format(std::string& formatted)
{
    uint32_t high = 0;
    uint32_t low = 0;
    if (tTcStatus read = registers.ReadUint32(kMacHigh, high); read.Failed())
        return read;
    if (tTcStatus read = registers.ReadUint32(kMacLow, low); read.Failed())
        return read;
    // The casts drop the upper 16 bits of high. With high 0x0000AABB and low 0xCCDDEEFF the text
    // is aa-bb-cc-dd-ee-ff.
    const uint8_t mac[] = {
        static_cast<uint8_t>(high >> 8), static_cast<uint8_t>(high),
        static_cast<uint8_t>(low >> 24), static_cast<uint8_t>(low >> 16),
        static_cast<uint8_t>(low >> 8),  static_cast<uint8_t>(low),
    };
    formatted = TcMacText(mac);
    return tTcStatus::Success;
}

cTcGigEAttrHostAddress::cTcGigEAttrHostAddress(cTcGigESession& owner)
    : pTcGigEAttrAddressText(kKeptFlags, kEthernet, true), session(owner)
{
}

tTcStatus cTcGigEAttrHostAddress::Format(std::string& formatted)
{
    formatted = TcMacText(session.AdapterMac());
    return tTcStatus::Success;
}

cTcGigEAttrDeviceIP::cTcGigEAttrDeviceIP(pTcRegInterface& owner)
    : pTcGigEAttrAddressText(TcFlagRead, kIp, false), registers(owner)
{
}

tTcStatus cTcGigEAttrDeviceIP::Format(std::string& formatted)
{
    uint32_t address = 0;
    if (tTcStatus read = registers.ReadUint32(kCurrentIp, address); read.Failed())
        return read;
    formatted = TcDottedText(address);
    return tTcStatus::Success;
}

cTcGigEAttrHostIP::cTcGigEAttrHostIP(cTcGigESession& owner)
    : pTcGigEAttrAddressText(kKeptFlags, kIp, true), session(owner)
{
}

tTcStatus cTcGigEAttrHostIP::Format(std::string& formatted)
{
    // Asked afresh until found: the adapter may get its address later.
    sTcAdapter adapter{};
    if (tTcStatus found = cTcAdapterList::Lookup(session.AdapterMac(), adapter); found.Failed())
        return found;
    formatted = TcDottedText(adapter.address);
    return tTcStatus::Success;
}
