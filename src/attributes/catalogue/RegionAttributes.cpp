/*
 * Gives the four region attributes their shared behaviour, with limits taken from the camera.
 * Limits are read at construction, on a dependency change and on request; a failed read or an
 * invalidation marks them stale, and the next get of a readable attribute reads them again first.
 * The concrete classes differ only in the shape they pass.
 */
#include "attributes/catalogue/RegionAttributes.h"

#include "attributes/catalogue/ImageFormatPlaces.h"

namespace {

constexpr uint32_t kMaxWidth = 0x12110;
constexpr uint32_t kMaxHeight = 0x12114;
constexpr sTcValidityBit kRegionValidity{kTcImageFormatInvalid, 1};

} // namespace

cTcGigEAttrRegion::cTcGigEAttrRegion(pTcRegInterface& registers, const sShape& regionShape)
    : pTcGigEAttrGenericUint(TcGeometryPlace(registers, regionShape.address, kTcImageRegion,
                                             regionShape.impact, kRegionValidity),
                             0, 0),
      shape(regionShape)
{
    cacheEnable = false;
    // Where the limits need not be read, the failure is not lost: limitsStale stays set and the
    // first get tries again.
    if (tTcStatus limits = ReadLimits(); limits.Failed() && shape.limitsMustRead)
        status = limits;
}

tTcStatus cTcGigEAttrRegion::ReloadLimits()
{
    return ReadLimits();
}

tTcStatus cTcGigEAttrRegion::ReadLimits()
{
    uint32_t largest = 0;
    if (tTcStatus read = Registers()->ReadUint32(shape.maximumRegister, largest); read.Failed()) {
        limitsStale = true;
        return read;
    }
    // If the maximum register holds 1920, "Width" runs from 1 to 1920 and "RegionX" from 0 to
    // 1919.
    minimum = shape.isOffset ? 0 : 1;
    maximum = shape.isOffset ? TcLessOne(largest) : largest;
    limitsStale = false;
    return tTcStatus::Success;
}

void cTcGigEAttrRegion::Invalidate()
{
    pTcGigEAttrGenericUint::Invalidate();
    limitsStale = true;
}

tTcStatus cTcGigEAttrRegion::GetUint(uint32_t& value)
{
    // Must come before the base class's get, so that the value is judged by current limits. An
    // attribute that is not readable skips this and leaves the answer to the base class.
    if (limitsStale && Readable())
        if (tTcStatus limits = ReadLimits(); limits.Failed())
            return limits;
    return pTcGigEAttrGenericUint::GetUint(value);
}

// The camera holds what the limits no longer allow: it gets the nearer
// limit, and so does the caller.
tTcStatus cTcGigEAttrRegion::TakeOutsider(uint32_t read, uint32_t& value)
{
    // The value is known to be outside, so one that is not too small must be too large: with
    // limits 1 to 1024, 0 becomes 1 and 1280 becomes 1024.
    uint32_t pulled = read < minimum ? minimum : maximum;
    if (tTcStatus written = TcWriteField(*this, pulled); written.Failed())
        return written;
    // Reached only after the camera took the limit; on a failed write the caller's value is not
    // touched.
    value = pulled;
    Took(pulled, false);
    return tTcStatus::Success;
}

void cTcGigEAttrRegion::OnDependencyChanged(uint32_t, pTcAttribute&)
{
    // A failure leaves the limits stale: the next get reads them again.
    ReadLimits().Ignore();
}

cTcGigEAttrRegionWidth::cTcGigEAttrRegionWidth(pTcRegInterface& registers)
    : cTcGigEAttrRegion(registers, {0x12124, kMaxWidth, kTcGeometryImpact, false, true})
{
}

cTcGigEAttrRegionHeight::cTcGigEAttrRegionHeight(pTcRegInterface& registers)
    : cTcGigEAttrRegion(registers, {0x12128, kMaxHeight, kTcGeometryImpact, false, true})
{
}

cTcGigEAttrRegionX::cTcGigEAttrRegionX(pTcRegInterface& registers)
    : cTcGigEAttrRegion(registers, {0x1212C, kMaxWidth, kTcOffsetImpact, true, false})
{
}

cTcGigEAttrRegionY::cTcGigEAttrRegionY(pTcRegInterface& registers)
    : cTcGigEAttrRegion(registers, {0x12130, kMaxHeight, kTcOffsetImpact, true, true})
{
}
