/*
 * Helpers for filling the camera's map during the build. TcAdoptBuilt is the gate: it takes
 * ownership of a new attribute, and TcCameraRefused tells it whether a failed construction ends
 * the build or only drops that attribute.
 */
#include "attributes/catalogue/Building.h"

#include "core/Trace.h"
#include "gige/control/GvcpFormat.h"
#include "gige/control/Session.h"

sTcSessionFacts TcSessionFacts(pTcRegInterface& registers)
{
    sTcSessionFacts facts;
    if (const cTcGigESession* session = registers.Session()) {
        facts.bitDepth = session->BitDepth();
        facts.tickFrequency = session->TickFrequency();
    }
    return facts;
}

uint32_t TcReadOffered(pTcRegInterface& registers, uint32_t inquiry)
{
    uint32_t offered = 0;
    // Callers cannot tell a failed read from an inquiry of 0.
    if (registers.ReadUint32(inquiry, offered).Failed())
        return 0;
    return offered;
}

// The camera's refusals of a register command, but for a resend it cannot
// serve, which no register read answers.
bool TcCameraRefused(tTcStatus status)
{
    return status != tTcStatus::NotFound && gvcp::IsRefusal(status);
}

tTcStatus TcAdoptBuilt(cTcAttributeMap& map, const char* name,
                       std::unique_ptr<pTcAttribute> attribute)
{
    if (!attribute)
        return tTcStatus::NoMemory;
    if (tTcStatus built = attribute->Status(); built.Failed()) {
        if (!TcCameraRefused(built))
            return built;
        Trace("%s left out: the camera does not serve its registers (%u)", name, built.Code());
        // The attribute is destroyed on return, so Success does not prove the map holds it;
        // TcBuildHeld therefore asks Exists.
        return tTcStatus::Success;
    }
    return map.Adopt(name, std::move(attribute));
}
