/*
 * Exposes the session's multicast flag and group address as an enumeration and a dotted text.
 * Setters first ask whether a change is allowed, then validate the value, and finally update the
 * session and notify, but only if the value differs. Getters ask the session each time, so neither
 * attribute keeps a value of its own that could go out of date.
 */
#include "attributes/catalogue/MulticastAttributes.h"

#include <arpa/inet.h>

#include "attributes/RegInterface.h"
#include "attributes/catalogue/AddressText.h"
#include "gige/control/Session.h"

namespace {

constexpr const char* kMulticast = "/GigE/Multicast";
constexpr uint32_t kReadWrite = TcFlagRead | TcFlagWrite;
constexpr uint32_t kOff = 0;
constexpr uint32_t kOn = 1;

bool Changeable(const pTcAttribute& attribute, pTcRegInterface& registers)
{
    // Both conditions are looked up at each call, so a setter refused during capture works again
    // once the capture mode is back to 0.
    return (attribute.Flags() & TcFlagWrite) != 0 && registers.CaptureMode() == 0;
}

// Host order; false for text that is no dotted address.
bool ParseDotted(const char* dotted, uint32_t& address)
{
    in_addr parsed{};
    if (dotted == nullptr || inet_pton(AF_INET, dotted, &parsed) != 1)
        return false;
    address = ntohl(parsed.s_addr);
    return true;
}

} // namespace

cTcGigEAttrMulticastEnable::cTcGigEAttrMulticastEnable(pTcRegInterface& owner, cTcGigESession& held)
    : pTcEnumAttribute(kReadWrite, kMulticast), registers(owner), session(held)
{
    Inherit(entries.Add(kOff, "Off"));
    Inherit(entries.Add(kOn, "On"));
}

tTcStatus cTcGigEAttrMulticastEnable::SetString(const char* name)
{
    if (!Changeable(*this, registers))
        return tTcStatus::Forbidden;
    uint32_t value = 0;
    if (tTcStatus known = entries.ValueOf(name, value); known.Failed())
        return known;
    return Take(value);
}

tTcStatus cTcGigEAttrMulticastEnable::SetUint(uint32_t value)
{
    if (!Changeable(*this, registers))
        return tTcStatus::Forbidden;
    const char* name = nullptr;
    // The name itself is not used; the lookup only proves that the value is an entry. A value of 2
    // fails here and never reaches Take.
    if (tTcStatus known = entries.NameOf(value, name); known.Failed())
        return known;
    return Take(value);
}

tTcStatus cTcGigEAttrMulticastEnable::Take(uint32_t value)
{
    bool on = value == kOn;
    // Setting the state the session already has succeeds without a notification, so dependents do
    // no needless work.
    if (on == session.Multicast())
        return tTcStatus::Success;
    session.SetMulticast(on);
    NotifyChanged();
    return tTcStatus::Success;
}

tTcStatus cTcGigEAttrMulticastEnable::GetString(const char*& name)
{
    return entries.NameOf(session.Multicast() ? kOn : kOff, name);
}

tTcStatus cTcGigEAttrMulticastEnable::GetUint(uint32_t& value)
{
    value = session.Multicast() ? kOn : kOff;
    return tTcStatus::Success;
}

cTcGigEAttrMulticastIP::cTcGigEAttrMulticastIP(pTcRegInterface& owner, cTcGigESession& held)
    : pTcStrAttribute(kReadWrite, kMulticast), registers(owner), session(held)
{
}

tTcStatus cTcGigEAttrMulticastIP::SetString(const char* dotted)
{
    if (!Changeable(*this, registers))
        return tTcStatus::Forbidden;
    uint32_t group = 0;
    bool parsed = ParseDotted(dotted, group);
    if (parsed && group == session.MulticastGroup())
        return tTcStatus::Success;
    if (!parsed || !TcIsMulticast(group))
        return tTcStatus::OutOfRange;
    session.SetMulticastGroup(group);
    NotifyChanged();
    return tTcStatus::Success;
}

tTcStatus cTcGigEAttrMulticastIP::GetString(const char*& dotted)
{
    // The text is stored in the attribute because the caller gets a bare pointer into it. A later
    // get replaces the text, so a caller that needs it longer must copy it.
    text = TcDottedText(session.MulticastGroup());
    dotted = text.c_str();
    return tTcStatus::Success;
}
