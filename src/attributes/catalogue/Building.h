// What the catalogue's group builders share: the session's values taken at
// build, an availability bit read once, and adding a freshly built
// attribute only when its construction succeeded.
#pragma once

#include <memory>
#include <new>
#include <utility>

#include "attributes/AttributeMap.h"
#include "attributes/RegInterface.h"

// What the control session read when it opened; 0 where there is
// no session (tests).
struct sTcSessionFacts {
    uint32_t bitDepth = 0;
    uint64_t tickFrequency = 0;
};

sTcSessionFacts TcSessionFacts(pTcRegInterface& registers);

// An inquiry register read once during the build; a failing read offers
// nothing.
uint32_t TcReadOffered(pTcRegInterface& registers, uint32_t inquiry);

inline constexpr bool TcBitSet(uint32_t value, unsigned bit)
{
    return ((value >> bit) & 1u) != 0;
}

// Whether a construction failed because the camera refused a register it
// advertised (it answered, but does not serve the register): such an
// attribute is left out and the build goes on. A camera that does not
// answer, or a fault of the library, still fails the build.
bool TcCameraRefused(tTcStatus status);

// Adds the attribute under name once its construction succeeded; a failed
// construction's status (or a missing attribute: NoMemory) is answered and
// the attribute destroyed. One the camera refused is left out, with a trace
// line, and Success answered.
tTcStatus TcAdoptBuilt(cTcAttributeMap& map, const char* name,
                       std::unique_ptr<pTcAttribute> attribute);

template <class Kind, class... Arguments>
tTcStatus TcBuildInto(cTcAttributeMap& map, const char* name, Arguments&&... arguments)
{
    return TcAdoptBuilt(map, name,
                        std::unique_ptr<pTcAttribute>(
                            new (std::nothrow) Kind(std::forward<Arguments>(arguments)...)));
}

// The same, and added points at the attribute the map now holds (nullptr
// when it was left out).
template <class Kind, class... Arguments>
tTcStatus TcBuildHeld(cTcAttributeMap& map, const char* name, pTcAttribute*& added,
                      Arguments&&... arguments)
{
    std::unique_ptr<pTcAttribute> attribute(new (std::nothrow)
                                                Kind(std::forward<Arguments>(arguments)...));
    pTcAttribute* held = attribute.get();
    if (tTcStatus adopted = TcAdoptBuilt(map, name, std::move(attribute)); adopted.Failed())
        return adopted;
    added = map.Exists(name) ? held : nullptr;
    return tTcStatus::Success;
}
