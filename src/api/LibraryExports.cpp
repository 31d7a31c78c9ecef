// Starting and stopping the library, its version and link callbacks.
#include "api/Library.h"
#include "api/ManagerCall.h"
#include "api/StatusFold.h"
#include "core/Thread.h"
#include "core/Trace.h"

extern "C" {

void TcVersion(uint32_t* major, uint32_t* minor)
{
    if (major)
        *major = TC_VERSION_MAJOR;
    if (minor)
        *minor = TC_VERSION_MINOR;
}

eTcError TcInitialize(void)
{
    return TcFold(TcLibrary().Initialize(true));
}

eTcError TcInitializeNoDiscovery(void)
{
    return TcFold(TcLibrary().Initialize(false));
}

void TcUnInitialize(void)
{
    // From a callback it would join the very thread it runs on.
    if (pTcThread::Current()) {
        Report("Deadlock!  You cannot call this Tessra function from your frame callback.");
        return;
    }
    TcLibrary().UnInitialize();
}

// The callback tables guard themselves and are not admitted calls: an
// unregister that waits for a delivery holds nothing the delivered callback
// may need, whatever export it calls.
eTcError TcLinkCallbackRegister(TcLinkCallback callback, eTcLinkEvent event, void* context)
{
    if (!TcLibrary().IsReady())
        return TcErrBadSequence;
    if (!callback)
        return TcErrBadParameter;
    return TcFold(TcLibrary().Manager().RegisterLinkCallback(event, callback, context));
}

eTcError TcLinkCallbackUnRegister(TcLinkCallback callback, eTcLinkEvent event)
{
    if (!TcLibrary().IsReady())
        return TcErrBadSequence;
    if (!callback)
        return TcErrBadParameter;
    return TcFold(TcLibrary().Manager().UnRegisterLinkCallback(event, callback));
}

} // extern "C"
