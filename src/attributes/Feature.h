// A group of attributes the camera offers as a unit (exposure control, a
// strobe, a trigger source). A feature builds its attributes into the
// camera's map, keeps its own index of them, and hears whenever one of them
// changes so that it can adjust the others.
#pragma once

#include "attributes/AttributeMap.h"
#include "core/Base.h"

class pTcFeature : public pTcBase {
public:
    ~pTcFeature() override = default;

    // The category path it is filed under; the key of the camera's feature
    // map, null until added to it.
    const char* Name() const { return name; }
    void SetName(const char* mapKey) { name = mapKey; }

    // Indexes an attribute the feature built and becomes its observer.
    // AlreadyExists or NoMemory as the attribute map's Add.
    tTcStatus AddAttribute(const char* attributeName, pTcAttribute& attribute);
    // NotFound when the feature has no attribute of that name.
    tTcStatus FindAttribute(const char* attributeName, pTcAttribute*& attribute) const;

    // One of its attributes was written, or read with a new value.
    virtual void OnAttributeChanged(pTcAttribute&) {}

protected:
    pTcFeature() { Inherit(attributes.Status()); }

private:
    cTcAttributeMap attributes{false};
    const char* name = nullptr;
};
