// Who hears about a control session's device coming and going.
#pragma once

#include <cstdint>

#include "core/Status.h"
#include "tessra.h"

class cTcGigESession;

// The session's owner (the camera object or a loader): state 1 when the
// device is back, 0 when it is lost.
class pTcSessionObserver {
public:
    virtual ~pTcSessionObserver() = default;
    virtual void OnSessionState(uint32_t state) = 0;
};

// The transport that created the session: told on the controller's thread
// when the session's device is lost, so it can raise the unplug event.
class pTcGigESessionObserver {
public:
    virtual ~pTcGigESessionObserver() = default;
    virtual void OnSessionLost(cTcGigESession& session) = 0;
    // The records of one event packet, on the session's listener thread.
    virtual void OnSessionEvents(cTcGigESession&, const sTcCameraEvent*, uint32_t) {}
};
