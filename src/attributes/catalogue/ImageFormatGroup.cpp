/*
 * Builds six attributes unconditionally, then binning and mirroring as the camera's inquiry words
 * allow. TcBuildImageFormatGroup gathers the session facts and TcBuildImageFormatGroupFrom does
 * the work, using only the bit depth from them. The first failing attribute ends the build with
 * its status.
 */
#include "attributes/catalogue/ImageFormatGroup.h"

#include "attributes/catalogue/Binning.h"
#include "attributes/catalogue/ImageFormatPlaces.h"
#include "attributes/catalogue/PixelType.h"
#include "attributes/catalogue/RegionAttributes.h"

namespace {

// Bit 0: "BinningX"; bit 1: "BinningY".
constexpr uint32_t kImageModeInquiry = 0x11000;
// Bit 3: "MirrorX".
constexpr uint32_t kImageFormatInquiry = 0x12000;
constexpr unsigned kMirrorBit = 3;

} // namespace

cTcGigEAttrFrameSize::cTcGigEAttrFrameSize(pTcRegInterface& registers)
    : pTcGigEAttrGenericUint(
          [&] {
              // The shared helper gives a read and write place, so the lambda overwrites the flags
              // before the base class is constructed from it.
              sTcGigEPlace place = TcGeometryPlace(registers, 0x12200, kTcImageFormat, nullptr, {});
              place.flags = TcFlagRead;
              return place;
          }(),
          0, 0xFFFFFFFF)
{
    // A write to the region or pixel format can change this value without touching its register,
    // so a kept copy would go stale.
    cacheEnable = false;
}

std::unique_ptr<pTcGigEAttrGenericFlag> TcMakeImageMirrorX(pTcRegInterface& registers)
{
    // The result is null when memory runs out, so a caller has to check it before use.
    return std::unique_ptr<pTcGigEAttrGenericFlag>(new (std::nothrow) pTcGigEAttrGenericFlag(
        TcGeometryPlace(registers, 0x12134, kTcImageFormat, nullptr, {}), 0));
}

tTcStatus TcBuildImageFormatGroup(const sTcCatalogueTarget& target)
{
    return TcBuildImageFormatGroupFrom(target, TcSessionFacts(target.registers));
}

tTcStatus TcBuildImageFormatGroupFrom(const sTcCatalogueTarget& target,
                                      const sTcSessionFacts& facts)
{
    pTcRegInterface& registers = target.registers;
    cTcAttributeMap& map = target.attributes;

    tTcStatus result =
        TcBuildInto<cTcGigEAttrPixelType>(map, "PixelFormat", registers, facts.bitDepth);
    if (result.Ok())
        result = TcBuildInto<cTcGigEAttrRegionWidth>(map, "Width", registers);
    if (result.Ok())
        result = TcBuildInto<cTcGigEAttrRegionHeight>(map, "Height", registers);
    if (result.Ok())
        result = TcBuildInto<cTcGigEAttrRegionX>(map, "RegionX", registers);
    if (result.Ok())
        result = TcBuildInto<cTcGigEAttrRegionY>(map, "RegionY", registers);
    if (result.Ok())
        result = TcBuildInto<cTcGigEAttrFrameSize>(map, "TotalBytesPerFrame", registers);
    // Leaving here saves the inquiry reads after a failure, and it is why the "BinningX" test
    // below need not look at result first.
    if (result.Failed())
        return result;

    uint32_t imageMode = TcReadOffered(registers, kImageModeInquiry);
    if (TcBitSet(imageMode, 0))
        result = TcBuildInto<cTcGigEAttrBinningX>(map, "BinningX", registers);
    if (result.Ok() && TcBitSet(imageMode, 1))
        result = TcBuildInto<cTcGigEAttrBinningY>(map, "BinningY", registers);
    // The order of the conditions matters: this second inquiry register is read only if the steps
    // before it succeeded.
    if (result.Ok() && TcBitSet(TcReadOffered(registers, kImageFormatInquiry), kMirrorBit))
        result = TcAdoptBuilt(map, "MirrorX", TcMakeImageMirrorX(registers));
    return result;
}
