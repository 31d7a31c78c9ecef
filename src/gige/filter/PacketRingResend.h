// How the packet-ring engine reaches a session's controller: only the
// controller thread sends on the control port, so the engine never sends
// resend requests itself. A session that streams through the engine enters
// its resend sink here under the host port of its control channel (the
// port the configure request carries) and removes it before the sink goes.
#pragma once

#include <cstdint>

#include "gige/stream/ResendSink.h"

// Enters (or, with null, removes) the sink for this control port.
void TcSetRingResendRoute(uint16_t controlPort, pTcResendSink* sink);
// Hands a resend request to the sink of this control port; dropped when
// there is none (the camera then gives the frame up as without resend).
void TcRouteRingResend(uint16_t controlPort, uint16_t blockId, uint32_t firstPacket,
                       uint32_t lastPacket);
