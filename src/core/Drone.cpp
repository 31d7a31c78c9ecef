/*
 * Adds a stop signal and a started event to the multiplexer's loop. OnStart attaches the signal
 * and sets the event that WaitStarted waits for; OnWake then passes timeouts and signalers to the
 * virtual handlers.
 */
#include "core/Drone.h"

pTcDrone::pTcDrone()
{
    Inherit(stopSignal.Status());
}

tTcStatus pTcDrone::Start()
{
    // Reset before the thread exists, or a restarted drone would satisfy WaitStarted with its
    // previous run's event.
    started.Reset();
    return pTcMultiplexer::Start();
}

tTcStatus pTcDrone::Stop()
{
    cTcLockGuard guard(lock);
    stopRequested = true;
    return stopSignal.Fire();
}

tTcStatus pTcDrone::WaitStarted(uint32_t limit)
{
    return started.Wait(limit);
}

tTcStatus pTcDrone::OnStart()
{
    tTcStatus result = Attach(stopSignal);
    started.Set(0);
    return result;
}

tTcStatus pTcDrone::OnStop(tTcStatus code)
{
    Detach(stopSignal).Ignore();
    return code;
}

tTcStatus pTcDrone::OnWake(tTcStatus code, int32_t id, eTcSignalerKind kind)
{
    if (code == tTcStatus::Timeout) {
        OnTick();
    } else if (code.Ok() && id != kTcDroneStopId) {
        switch (kind) {
        case TcKindTimer:
            OnTimer(id);
            break;
        case TcKindSignal:
            OnSignal(id);
            break;
        case TcKindPort:
            OnPort(id);
            break;
        }
    }
    // Wait failures are ignored: a drone ends only by Stop.
    return tTcStatus::Success;
}
