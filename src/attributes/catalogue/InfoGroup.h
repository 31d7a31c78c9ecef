// The information group, built first: who made the camera, its
// part, firmware, names and sensor.
#pragma once

#include "attributes/Catalogue.h"
#include "attributes/catalogue/Building.h"

// Reads the part-number layout word (0xF004; its failure fails the build)
// and probes the user-defined name, then adds the group with the session's
// values.
tTcStatus TcBuildInfoGroup(const sTcCatalogueTarget& target);
tTcStatus TcBuildInfoGroupFrom(const sTcCatalogueTarget& target, const sTcSessionFacts& facts);
