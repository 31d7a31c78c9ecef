/*
 * Holds features under copied paths; lookups hand out plain pointers while ownership stays here.
 */
#include "attributes/FeatureMap.h"

#include <new>

tTcStatus cTcFeatureMap::Add(const char* path, std::unique_ptr<pTcFeature> feature)
{
    try {
        // An empty entry reserves the path first, so a taken path leaves the stored feature
        // untouched.
        auto [stored, added] = features.emplace(path, nullptr);
        if (!added)
            return tTcStatus::AlreadyExists;
        stored->second = std::move(feature);
        stored->second->SetName(stored->first.c_str());
    } catch (const std::bad_alloc&) {
        return tTcStatus::NoMemory;
    }
    return tTcStatus::Success;
}

pTcFeature* cTcFeatureMap::Find(const char* path) const
{
    auto found = features.find(std::string_view(path));
    return found == features.end() ? nullptr : found->second.get();
}
