// The links made once every group is built, so that an attribute whose
// range or value follows another hears of that one's changes. Links to
// attributes the camera does not have are skipped.
#pragma once

#include "attributes/AttributeMap.h"
#include "attributes/FeatureMap.h"

tTcStatus TcLinkGigEDependencies(cTcAttributeMap& attributes, const cTcFeatureMap& features);
