// Starting and stopping the library, its version and link callbacks.
#include "api/Library.h"
#include "api/ManagerCall.h"
#include "api/StatusFold.h"

extern "C" {

void TcVersion(uint32_t* major, uint32_t* minor)
{
    *major = TC_VERSION_MAJOR;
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
    TcLibrary().UnInitialize();
}

eTcError TcLinkCallbackRegister(TcLinkCallback callback, eTcLinkEvent event, void* context)
{
    return TcManagerCall([&](cTcCameraManager& manager) {
        return manager.RegisterLinkCallback(event, callback, context);
    });
}

eTcError TcLinkCallbackUnRegister(TcLinkCallback callback, eTcLinkEvent event)
{
    return TcManagerCall([&](cTcCameraManager& manager) {
        return manager.UnRegisterLinkCallback(event, callback);
    });
}

} // extern "C"
