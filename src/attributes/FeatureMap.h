// The camera's features by category path, in ascending byte order of the
// paths. The map owns its features.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "attributes/Feature.h"
#include "core/Base.h"

class cTcFeatureMap : public pTcBase {
public:
    // AlreadyExists when the path is taken, NoMemory when it cannot be
    // stored; the feature is destroyed on failure. On success its name is
    // its key.
    tTcStatus Add(const char* path, std::unique_ptr<pTcFeature> feature);
    pTcFeature* Find(const char* path) const;
    bool Exists(const char* path) const { return Find(path) != nullptr; }

private:
    std::map<std::string, std::unique_ptr<pTcFeature>, std::less<>> features;
};
