// The plug-and-play notifier ("GvPnPNotifier"): hands link events to the
// camera manager on its own thread, one by one, so that application link
// callbacks never run on the discoverer's thread.
#pragma once

#include "core/Worker.h"
#include "tessra.h"

class pTcLinkObserver {
public:
    virtual ~pTcLinkObserver() = default;
    virtual void OnLinkEvent(eTcLinkEvent event, uint32_t uniqueId) = 0;
};

class cTcPnPNotifier : public pTcWorker {
public:
    explicit cTcPnPNotifier(pTcLinkObserver* observer);
    ~cTcPnPNotifier() override;

    // Any thread.
    tTcStatus Notify(eTcLinkEvent event, uint32_t uniqueId);

protected:
    tTcStatus HandleMessage(cTcMessage& message) override;
    tTcStatus OnError(tTcStatus) override { return tTcStatus::Success; }

private:
    pTcLinkObserver* const observer;
};
