// The image format and mode group, built after the acquisition
// group: pixel format, region, frame size, and binning and mirroring where
// the camera offers them.
#pragma once

#include <memory>

#include "attributes/Catalogue.h"
#include "attributes/catalogue/Building.h"
#include "attributes/gige/GenericFlag.h"
#include "attributes/gige/GenericUint.h"

// "TotalBytesPerFrame" (0x12200): what one frame takes, read only, full
// range, read from the camera on every get.
class cTcGigEAttrFrameSize : public pTcGigEAttrGenericUint {
public:
    explicit cTcGigEAttrFrameSize(pTcRegInterface& registers);
};

// cTcGigEAttrImageMirrorX: "MirrorX", bit 0 of 0x12134 as "Off"/"On".
std::unique_ptr<pTcGigEAttrGenericFlag> TcMakeImageMirrorX(pTcRegInterface& registers);

tTcStatus TcBuildImageFormatGroup(const sTcCatalogueTarget& target);
tTcStatus TcBuildImageFormatGroupFrom(const sTcCatalogueTarget& target,
                                      const sTcSessionFacts& facts);
