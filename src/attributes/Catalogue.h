// The attribute groups of a GigE camera, built into the camera's maps.
#pragma once

#include "attributes/AttributeMap.h"
#include "attributes/FeatureMap.h"
#include "attributes/RegInterface.h"

struct sTcCatalogueTarget {
    cTcAttributeMap& attributes;
    cTcFeatureMap& features;
    pTcRegInterface& registers;
};

// Builds every group in its fixed order; the first failing group stops the
// build with its status.
tTcStatus TcBuildGigEGroups(const sTcCatalogueTarget& target);
