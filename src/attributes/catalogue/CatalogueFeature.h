// What the catalogue's features share: each is filed in the camera's
// feature map first, then builds its attributes, keeping them aside until
// all are made so that it can publish them in its own order.
#pragma once

#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "attributes/Catalogue.h"
#include "attributes/GigEFeature.h"

class pTcGigECatalogueFeature : public pTcGigEFeature {
public:
    explicit pTcGigECatalogueFeature(pTcRegInterface& registers) : pTcGigEFeature(registers) {}

    // Builds the attributes into the camera's map and the feature's index.
    // The feature must already sit in the camera's feature map, so that
    // attributes that hear it never outlive it.
    virtual tTcStatus Build(cTcAttributeMap& camera) = 0;

protected:
    struct Built {
        const char* name;
        std::unique_ptr<pTcAttribute> attribute;
    };

    // Constructs one attribute and keeps it for publishing; its failed
    // construction is answered.
    template <class Kind, class... Arguments>
    tTcStatus Make(std::vector<Built>& built, const char* name, Arguments&&... arguments)
    {
        return Keep(built, name,
                    std::unique_ptr<pTcAttribute>(new (std::nothrow)
                                                      Kind(std::forward<Arguments>(arguments)...)));
    }
    // Hands the attributes to the camera's map in the order given and files
    // each in the feature's index.
    tTcStatus Publish(cTcAttributeMap& camera, std::vector<Built>& built);

private:
    static tTcStatus Keep(std::vector<Built>& built, const char* name,
                          std::unique_ptr<pTcAttribute> attribute);
};

// Files a new Feature under path and builds it.
template <class Feature>
tTcStatus TcBuildFeature(const sTcCatalogueTarget& target, const char* path)
{
    std::unique_ptr<Feature> feature(new (std::nothrow) Feature(target.registers));
    if (!feature)
        return tTcStatus::NoMemory;
    if (feature->Status().Failed())
        return feature->Status();
    Feature& held = *feature;
    if (tTcStatus added = target.features.Add(path, std::move(feature)); added.Failed())
        return added;
    return held.Build(target.attributes);
}
