/*
 * Implements the attribute kinds that the image-control features are built from. The constructors
 * set the base class's cacheEnable, and those that read the camera pass the outcome to Inherit. A
 * mode attribute fills its entries first and then derives from them whether it has automatic
 * modes. The exposure value refreshes its limits and drops its value whenever a dependency
 * changes.
 */
#include "attributes/catalogue/ControlAttributes.h"

namespace {

constexpr uint32_t kExposureValue = 0x14110;
constexpr uint8_t kExposureInvalidBit = 0;

} // namespace

cTcGigEAttrControlValue::cTcGigEAttrControlValue(const sTcGigEPlace& place, Limits registerLimits,
                                                 eTcCaching caching)
    : pTcGigEAttrGenericUint(place, 0, 0), limits(registerLimits)
{
    cacheEnable = caching == eTcCaching::On;
    Inherit(ReloadLimits());
}

tTcStatus cTcGigEAttrControlValue::ReloadLimits()
{
    // Both registers are read into locals first, so a failing second read leaves the old pair in
    // place and never mixes a new minimum with an old maximum.
    uint32_t min = 0;
    uint32_t max = 0;
    if (tTcStatus read = Registers()->ReadUint32(limits.minimumRegister, min); read.Failed())
        return read;
    if (tTcStatus read = Registers()->ReadUint32(limits.maximumRegister, max); read.Failed())
        return read;
    minimum = min;
    maximum = max;
    return tTcStatus::Success;
}

cTcGigEAttrExposureValue::cTcGigEAttrExposureValue(pTcRegInterface& registers)
    : cTcGigEAttrControlValue(TcRegisterPlace(registers, kExposureValue, 0,
                                              TcFlagRead | TcFlagWrite, "/Controls/Exposure",
                                              "/Controls/Exposure,/Acquisition/Trigger",
                                              {TcRegControlsInvalid, kExposureInvalidBit}),
                              TcExposureLimits, eTcCaching::Off)
{
}

void cTcGigEAttrExposureValue::OnDependencyChanged(uint32_t, pTcAttribute&)
{
    // A failed read keeps the old limits; the camera still checks the value.
    ReloadLimits().Ignore();
    Invalidate();
}

cTcGigEAttrControlParam::cTcGigEAttrControlParam(const sTcGigEPlace& place, uint32_t min,
                                                 uint32_t max, eTcCaching caching)
    : pTcGigEAttrGenericUint(place, min, max)
{
    cacheEnable = caching == eTcCaching::On;
}

cTcGigEAttrControlMode::cTcGigEAttrControlMode(const sTcGigEPlace& place, uint32_t inquiry,
                                               const sTcInquiryEntry* table, size_t count,
                                               eTcCaching caching)
    : pTcGigEAttrGenericEnum(place)
{
    cacheEnable = caching == eTcCaching::On;
    Inherit(
        TcAddInquiryEntries(*place.registers, inquiry, table, count, entries, eTcWhenEmpty::Fails));
    // Offers searches the entries filled just above, so this must stay after TcAddInquiryEntries.
    // Either name is enough: a camera with Manual and AutoOnce counts as having automatic modes.
    SetAutomaticModes(Offers("Auto") || Offers("AutoOnce"));
}

bool cTcGigEAttrControlMode::Offers(const char* entry) const
{
    uint32_t value = 0;
    return entries.ValueOf(entry, value).Ok();
}
