/*
 * Posts each link event as a message, event as its code and device id as its parameter, and
 * unpacks both on the worker's thread.
 */
#include "gige/discovery/PnPNotifier.h"

cTcPnPNotifier::cTcPnPNotifier(pTcLinkObserver* linkObserver) : observer(linkObserver)
{
    SetName("GvPnPNotifier");
}

cTcPnPNotifier::~cTcPnPNotifier()
{
    // Ends the thread while HandleMessage and the observer pointer still exist.
    StopAndWait();
}

tTcStatus cTcPnPNotifier::Notify(eTcLinkEvent event, uint32_t uniqueId)
{
    return Post(static_cast<int32_t>(event), uniqueId);
}

tTcStatus cTcPnPNotifier::HandleMessage(cTcMessage& message)
{
    observer->OnLinkEvent(static_cast<eTcLinkEvent>(message.what), message.param);
    return tTcStatus::Success;
}
