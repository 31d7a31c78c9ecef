#include "core/Looper.h"

tTcStatus pTcLooper::Stop()
{
    stopRequested = true;
    return wakeEvent.Set(0);
}

void pTcLooper::Kick()
{
    wakeEvent.Set(0);
}

tTcStatus pTcLooper::Run()
{
    tTcStatus code = OnStart();
    while (code == 0) {
        tTcStatus waited = wakeEvent.Wait(timeout);
        wakeEvent.Reset();
        if ((waited != 0 && waited != TcErrTimeout) || stopRequested) {
            code = waited == TcErrTimeout ? 0 : waited;
            break;
        }
        {
            cTcLockGuard guard(lock);
            busy = true;
        }
        code = OnWake(waited);
        {
            cTcLockGuard guard(lock);
            busy = false;
        }
    }
    return OnStop(code);
}
