/*
 * Adds the link, stream, address, retry, multicast and event attributes to the camera's map in
 * that fixed order. TcBuildGigEGroup looks up the session once and lends it, or its controller, to
 * the attributes that need it; the others get only the register interface. One status is threaded
 * through all steps, so the first failure skips everything after it and is returned. Attributes
 * adopted before a failure stay in the map, as no step here takes them out again.
 */
#include "attributes/catalogue/GigEGroup.h"

#include "attributes/catalogue/AddressText.h"
#include "attributes/catalogue/Building.h"
#include "attributes/catalogue/LinkAttributes.h"
#include "attributes/catalogue/MulticastAttributes.h"
#include "attributes/catalogue/StreamAttributes.h"
#include "gige/control/Session.h"

namespace {

// Inquiry registers are read as bit masks, and each constant ending in Bit is a position in the
// inquiry word declared above it, not a mask.
constexpr uint32_t kFeatureInquiry = 0x10000;
constexpr unsigned kEventsBit = 11;
// The image format group tests bits 0 and 1 of this same word for binning, so a bit added here
// must not reuse those two.
constexpr uint32_t kStreamInquiry = 0x11000;
constexpr unsigned kBytesPerSecondBit = 2;
constexpr unsigned kHoldBit = 3;
constexpr unsigned kBandwidthModeBit = 4;
constexpr unsigned kFormatBit = 5;

constexpr uint32_t kEventsInquiry = 0x22010;
constexpr uint32_t kEventsEnable = 0x22018;
constexpr const char* kMessageChannel = "/GigE/MessageChannel";

// No inquiry is asked for these three: each is built on any camera with a session, or its failure
// ends the group.
tTcStatus BuildLink(const sTcCatalogueTarget& target, cTcGigESession& session)
{
    cTcAttributeMap& map = target.attributes;
    cTcGigEController& controller = session.Controller();
    tTcStatus result =
        TcBuildInto<cTcGigEAttrHBTimeout>(map, "HeartbeatTimeout", target.registers, controller);
    if (result.Ok())
        result = TcBuildInto<cTcGigEAttrHBInterval>(map, "HeartbeatInterval", controller);
    if (result.Ok())
        result = TcBuildInto<cTcGigEAttrPacketSize>(map, "PacketSize", target.registers, session);
    return result;
}

tTcStatus BuildStream(const sTcCatalogueTarget& target)
{
    cTcAttributeMap& map = target.attributes;
    pTcRegInterface& registers = target.registers;
    // Read once and tested four times below. A word of 0x24 has bits 2 and 5 set, so
    // "StreamBytesPerSecond" and "StreamFormat" are built while the hold and bandwidth mode
    // attributes are left out.
    uint32_t offered = TcReadOffered(registers, kStreamInquiry);
    // Starts as Success because a camera that offers none of these features is no error.
    tTcStatus result = tTcStatus::Success;
    if (TcBitSet(offered, kBytesPerSecondBit))
        result =
            TcBuildInto<cTcGigEAttrStreamBytesPerSeconds>(map, "StreamBytesPerSecond", registers);
    if (result.Ok() && TcBitSet(offered, kFormatBit))
        result = TcBuildInto<cTcGigEAttrStreamFormat>(map, "StreamFormat", registers);
    if (result.Ok() && TcBitSet(offered, kHoldBit))
        result = TcBuildInto<cTcGigEAttrStreamHold>(map, "StreamHoldEnable", registers);
    if (result.Ok() && TcBitSet(offered, kBandwidthModeBit))
        result = TcBuildInto<cTcGigEAttrBandwithCtrlMode>(map, "BandwidthCtrlMode", registers);
    // This attribute has no inquiry bit here. The register itself is tried, and a camera that
    // cannot read it goes without the attribute instead of failing the build.
    if (result.Ok() && registers.CanRead(cTcGigEAttrStreamHoldCapacity::kAddress))
        result = TcBuildInto<cTcGigEAttrStreamHoldCapacity>(map, "StreamHoldCapacity", registers);
    return result;
}

// The camera's addresses are built on its registers, the host's on the session, since the host's
// side is not something the registers are asked for here.
tTcStatus BuildAddresses(const sTcCatalogueTarget& target, cTcGigESession& session)
{
    cTcAttributeMap& map = target.attributes;
    tTcStatus result =
        TcBuildInto<cTcGigEAttrDeviceAddress>(map, "DeviceEthAddress", target.registers);
    if (result.Ok())
        result = TcBuildInto<cTcGigEAttrHostAddress>(map, "HostEthAddress", session);
    if (result.Ok())
        result = TcBuildInto<cTcGigEAttrDeviceIP>(map, "DeviceIPAddress", target.registers);
    if (result.Ok())
        result = TcBuildInto<cTcGigEAttrHostIP>(map, "HostIPAddress", session);
    return result;
}

// A session that is not master gets no multicast attributes but still reports Success, so the
// event step after it runs. The role is tested only at build time.
tTcStatus BuildMulticast(const sTcCatalogueTarget& target, cTcGigESession& session)
{
    // Only the controlling application decides where the stream goes.
    if (!session.IsMaster())
        return tTcStatus::Success;
    tTcStatus result = TcBuildInto<cTcGigEAttrMulticastEnable>(target.attributes, "MulticastEnable",
                                                               target.registers, session);
    if (result.Ok())
        result = TcBuildInto<cTcGigEAttrMulticastIP>(target.attributes, "MulticastIPAddress",
                                                     target.registers, session);
    return result;
}

tTcStatus BuildEvents(const sTcCatalogueTarget& target)
{
    pTcRegInterface& registers = target.registers;
    if (!TcBitSet(TcReadOffered(registers, kFeatureInquiry), kEventsBit))
        return tTcStatus::Success;
    constexpr uint32_t kFullRange = 0xFFFFFFFF;
    // The inquiry is read only and the enable register is read and write. Both accept the full
    // 32-bit range, so the limits rule out no bit pattern.
    tTcStatus result = TcBuildInto<pTcGigEAttrGenericUint>(
        target.attributes, "EventsInquiry",
        TcRegisterPlace(registers, kEventsInquiry, 0, TcFlagRead, kMessageChannel), 0, kFullRange);
    if (result.Ok())
        result = TcBuildInto<pTcGigEAttrGenericUint>(
            target.attributes, "EventsEnable",
            TcRegisterPlace(registers, kEventsEnable, 0, TcFlagRead | TcFlagWrite, kMessageChannel),
            0, kFullRange);
    return result;
}

} // namespace

tTcStatus TcBuildGigEGroup(const sTcCatalogueTarget& target)
{
    // Tested before the first step because the helpers take the session by reference and cannot be
    // called without one.
    cTcGigESession* session = target.registers.Session();
    if (session == nullptr)
        return tTcStatus::Success;
    tTcStatus result = BuildLink(target, *session);
    if (result.Ok())
        result = BuildStream(target);
    if (result.Ok())
        result = BuildAddresses(target, *session);
    if (result.Ok())
        result = TcBuildInto<cTcGigEAttrRetries>(target.attributes, "GvcpRetries",
                                                 session->Controller());
    if (result.Ok())
        result = BuildMulticast(target, *session);
    if (result.Ok())
        result = BuildEvents(target);
    return result;
}
