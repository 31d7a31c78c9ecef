// How builders put an attribute into the camera's map: a kind that failed
// to construct gives its status and is thrown away.
#pragma once

#include <memory>
#include <new>
#include <utility>

#include "attributes/AttributeMap.h"

// Builds Kind, checks its construction status and hands it to the map;
// added points at the attribute the map now holds.
template <class Kind, class... Arguments>
tTcStatus TcBuildHeld(cTcAttributeMap& map, const char* name, pTcAttribute*& added,
                      Arguments&&... arguments)
{
    std::unique_ptr<Kind> attribute(new (std::nothrow) Kind(std::forward<Arguments>(arguments)...));
    if (!attribute)
        return tTcStatus::NoMemory;
    if (attribute->Status().Failed())
        return attribute->Status();
    pTcAttribute* held = attribute.get();
    if (tTcStatus adopted = map.Adopt(name, std::move(attribute)); adopted.Failed())
        return adopted;
    added = held;
    return tTcStatus::Success;
}

template <class Kind, class... Arguments>
tTcStatus TcBuildInto(cTcAttributeMap& map, const char* name, Arguments&&... arguments)
{
    pTcAttribute* added = nullptr;
    return TcBuildHeld<Kind>(map, name, added, std::forward<Arguments>(arguments)...);
}
