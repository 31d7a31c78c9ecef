#include "gige/filter/PacketRingResend.h"

#include <map>

#include "core/Locker.h"

namespace {

// Held while a request is handed over, so a sink is never called after its
// removal returned; the controller queues without waiting.
cTcMutex routesMutex{{"ring resend routes", eTcLockLevel::RingResendRoutes}};
std::map<uint16_t, pTcResendSink*>& Routes() TC_REQUIRES(routesMutex)
{
    static std::map<uint16_t, pTcResendSink*> routes;
    return routes;
}

} // namespace

void TcSetRingResendRoute(uint16_t controlPort, pTcResendSink* sink)
{
    cTcGuard guard(routesMutex);
    if (sink)
        Routes()[controlPort] = sink;
    else
        Routes().erase(controlPort);
}

void TcRouteRingResend(uint16_t controlPort, uint16_t blockId, uint32_t firstPacket,
                       uint32_t lastPacket)
{
    cTcGuard guard(routesMutex);
    auto found = Routes().find(controlPort);
    if (found != Routes().end())
        found->second->RequestResend(blockId, firstPacket, lastPacket);
}
