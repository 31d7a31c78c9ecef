/*
 * Gathers a feature's attributes, then publishes them in the order they were gathered. Keep drops
 * refused attributes and reports other failures; Publish hands ownership to the camera's map and
 * files a reference in the feature's index.
 */
#include "attributes/catalogue/CatalogueFeature.h"

#include "attributes/catalogue/Building.h"
#include "core/Trace.h"

tTcStatus pTcGigECatalogueFeature::Keep(std::vector<Built>& built, const char* name,
                                        std::unique_ptr<pTcAttribute> attribute)
{
    if (!attribute)
        return tTcStatus::NoMemory;
    if (tTcStatus made = attribute->Status(); made.Failed()) {
        if (!TcCameraRefused(made))
            return made;
        Trace("%s left out: the camera does not serve its registers (%u)", name, made.Code());
        return tTcStatus::Success;
    }
    try {
        built.push_back({name, std::move(attribute)});
    } catch (const std::bad_alloc&) {
        return tTcStatus::NoMemory;
    }
    return tTcStatus::Success;
}

tTcStatus pTcGigECatalogueFeature::Publish(cTcAttributeMap& camera, std::vector<Built>& built)
{
    for (Built& one : built) {
        // Taken before the move empties the pointer. It relies on Keep having dropped refused
        // attributes: TcAdoptBuilt would destroy one and still answer Success, leaving this
        // reference dangling.
        pTcAttribute& attribute = *one.attribute;
        if (tTcStatus adopted = TcAdoptBuilt(camera, one.name, std::move(one.attribute));
            adopted.Failed())
            return adopted;
        if (tTcStatus indexed = AddAttribute(one.name, attribute); indexed.Failed())
            return indexed;
    }
    return tTcStatus::Success;
}
