#include "gige/discovery/PnPNotifier.h"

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
    return Post(kind, uniqueId);
}

tTcStatus cTcPnPNotifier::HandleMessage(cTcMessage& message)
{
    observer->OnLinkEvent(static_cast<eTcLinkKind>(message.what), message.param);
    return 0;
}
