// The acquisition group: start, stop and pace acquisition, then the
// attributes of the camera's trigger model.
#pragma once

#include "attributes/Catalogue.h"

tTcStatus TcBuildAcquisitionGroup(const sTcCatalogueTarget& target);
