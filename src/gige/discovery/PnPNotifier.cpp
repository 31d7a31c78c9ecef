#include "gige/discovery/PnPNotifier.h"

#include <new>

cTcPnPNotifier::cTcPnPNotifier(pTcLinkObserver* linkObserver) : observer(linkObserver)
{
    SetName("GvPnPNotifier");
}

cTcPnPNotifier::~cTcPnPNotifier()
{
    Stop();
    Wait(0);
}

tTcStatus cTcPnPNotifier::Notify(eTcLinkKind kind, uint32_t uniqueId)
{
    auto* message = new (std::nothrow) cTcMessage(kind, uniqueId);
    if (!message)
        return TcIntNoMemory;
    tTcStatus result = Post(message);
    if (result != 0)
        delete message;
    return result;
}

tTcStatus cTcPnPNotifier::HandleMessage(cTcMessage& message)
{
    observer->OnLinkEvent(static_cast<eTcLinkKind>(message.what), message.param);
    return 0;
}
