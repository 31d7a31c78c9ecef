// The attribute groups of a GigE camera, built into the camera's maps.
#pragma once

#include <cstddef>
#include <cstdint>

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

// The registers the build reads whose values stay put while it runs: the
// inquiry and capability registers and the limits and settings the groups
// start from, grouped behind the inquiry bit that offers them. An open
// fetches them together up front (several per command where the camera
// allows), so the build finds them without a round trip each.
struct sTcPrefetchGroup;
struct sTcCatalogueReads {
    const sTcPrefetchGroup* groups;
    size_t count;
};
sTcCatalogueReads TcCatalogueReadRegisters();
