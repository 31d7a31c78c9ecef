/*
 * Ties each stream setting to its camera register, with the names or the range it accepts. The
 * enumerations have fixed entries whose numbers are the register values, while the limit on bytes
 * per second is read from a second register, once when built and again when a dependency reports a
 * change.
 */
#include "attributes/catalogue/StreamAttributes.h"

namespace {

constexpr const char* kGigE = "/GigE";
constexpr const char* kStreamHold = "/GigE/StreamHold";
constexpr uint32_t kReadWrite = TcFlagRead | TcFlagWrite;

constexpr uint32_t kBytesLimit = 0x11140;
constexpr uint32_t kBytesPerSecond = 0x11144;
constexpr uint32_t kBandwidthMode = 0x11150;
constexpr uint32_t kHold = 0x11160;
constexpr uint32_t kFormat = 0x11168;

} // namespace

// The range 1 to 1 only fills the place until the limit register has been read in the body.
cTcGigEAttrStreamBytesPerSeconds::cTcGigEAttrStreamBytesPerSeconds(pTcRegInterface& registers)
    : pTcGigEAttrGenericUint(TcRegisterPlace(registers, kBytesPerSecond, 0, kReadWrite, kGigE,
                                             "/GigE,/Acquisition/Trigger"),
                             1, 1)
{
    cacheEnable = false;
    // Here a failed read becomes the attribute's status, unlike in the later reload, where it is
    // dropped.
    Inherit(ReloadLimits());
}

tTcStatus cTcGigEAttrStreamBytesPerSeconds::ReloadLimits()
{
    // Reading into a local leaves the maximum untouched when the read fails, which the dependency
    // handler relies on.
    uint32_t limit = 0;
    if (tTcStatus read = Registers()->ReadUint32(kBytesLimit, limit); read.Failed())
        return read;
    maximum = limit;
    return tTcStatus::Success;
}

void cTcGigEAttrStreamBytesPerSeconds::OnDependencyChanged(uint32_t, pTcAttribute&)
{
    // A failed read keeps the old limit; the camera still checks the value.
    ReloadLimits().Ignore();
}

cTcGigEAttrStreamFormat::cTcGigEAttrStreamFormat(pTcRegInterface& registers)
    : pTcGigEAttrGenericEnum(TcRegisterPlace(registers, kFormat, 0, kReadWrite, kGigE))
{
    Inherit(AddEntry(0, "Image"));
    Inherit(AddEntry(1, "Chunk"));
}

cTcGigEAttrStreamHold::cTcGigEAttrStreamHold(pTcRegInterface& registers)
    : pTcGigEAttrGenericEnum(TcRegisterPlace(registers, kHold, 0, kReadWrite, kStreamHold))
{
    Inherit(AddEntry(0, "Off"));
    Inherit(AddEntry(1, "On"));
}

cTcGigEAttrBandwithCtrlMode::cTcGigEAttrBandwithCtrlMode(pTcRegInterface& registers)
    : pTcGigEAttrGenericEnum(TcRegisterPlace(registers, kBandwidthMode, 0, kReadWrite, kGigE))
{
    Inherit(AddEntry(0, "StreamBytesPerSecond"));
    Inherit(AddEntry(1, "SCPD"));
    Inherit(AddEntry(2, "Both"));
}

// The attribute is read-only, so the full 32-bit range merely lets through any number the camera
// states.
cTcGigEAttrStreamHoldCapacity::cTcGigEAttrStreamHoldCapacity(pTcRegInterface& registers)
    : pTcGigEAttrGenericUint(TcRegisterPlace(registers, kAddress, 0, TcFlagRead, kStreamHold), 0,
                             0xFFFFFFFF)
{
    cacheEnable = false;
}
