// A multiplexed thread with a private stop signal: it runs until Stop().
// Owners Start() it and then WaitStarted(2000); a non-zero result counts as
// a failed start. Derived drones attach their own signalers in OnStart and
// detach them in OnStop, calling these versions too.
#pragma once

#include "core/Event.h"
#include "core/Multiplexer.h"
#include "core/Signal.h"

class pTcDrone : public pTcMultiplexer {
public:
    tTcStatus Start() override;
    tTcStatus Stop() override;
    tTcStatus WaitStarted(uint32_t limit);

protected:
    pTcDrone();

    tTcStatus OnStart() override;
    tTcStatus OnStop(tTcStatus code) override;
    tTcStatus OnWake(tTcStatus code, int32_t id, eTcSignalerKind kind) final;

    // Dispatch targets, on the drone's thread.
    virtual void OnTick() {}
    virtual void OnPort(int32_t) {}
    virtual void OnTimer(int32_t) {}
    virtual void OnSignal(int32_t) {}

private:
    cTcSignal stopSignal{kTcDroneStopId};
    cTcEvent started;
};
