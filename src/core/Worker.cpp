/*
 * Carries messages from posting threads to the worker's own thread. Post queues under the lock and
 * fires messageSignal, whose id leads OnWake to HandleQueued, which takes messages one by one up
 * to a limit. What is left over comes back through the wait's timeout, as OnBacklog. The stop flag
 * is set and tested under that same lock, so a message is either queued before it, and discarded
 * by OnStop at the latest, or refused.
 */
#include "core/Worker.h"

#include <new>

pTcWorker::pTcWorker()
{
    Inherit(queue.Status());
    Inherit(messageSignal.Status());
}

pTcWorker::~pTcWorker() = default;

tTcStatus pTcWorker::Post(std::unique_ptr<cTcMessage> message)
{
    cTcLockGuard guard(lock);
    if (stopRequested)
        return tTcStatus::SystemFailure;
    if (tTcStatus result = queue.Push(std::move(message)); result.Failed())
        return result;
    return messageSignal.Fire();
}

tTcStatus pTcWorker::Post(int32_t what, uint32_t param)
{
    std::unique_ptr<cTcMessage> message(new (std::nothrow) cTcMessage(what, param));
    if (!message)
        return tTcStatus::NoMemory;
    return Post(std::move(message));
}

tTcStatus pTcWorker::Stop()
{
    cTcLockGuard guard(lock);
    stopRequested = true;
    return messageSignal.Fire();
}

tTcStatus pTcWorker::OnStart()
{
    return Attach(messageSignal);
}

// The next queued message, or nullptr; the lock is held only to take it,
// never while it is handled.
std::unique_ptr<cTcMessage> pTcWorker::TakeNext()
{
    std::unique_ptr<cTcMessage> message;
    cTcLockGuard guard(lock);
    queue.Pop(message).Ignore(); // an empty queue leaves it null
    return message;
}

tTcStatus pTcWorker::OnStop(tTcStatus code)
{
    while (std::unique_ptr<cTcMessage> message = TakeNext())
        DiscardMessage(*message);
    Detach(messageSignal).Ignore();
    return code;
}

tTcStatus pTcWorker::HandleQueued(uint32_t limit)
{
    tTcStatus result;
    for (uint32_t handled = 0; handled < limit && result.Ok(); ++handled) {
        std::unique_ptr<cTcMessage> message = TakeNext();
        if (!message)
            break;
        result = HandleMessage(*message);
    }
    cTcLockGuard guard(lock);
    // Counted afresh under the lock, so a message posted during handling is seen too. With both
    // limits at 5, twelve waiting messages go as 5, 5 and 2 if nothing else is posted or wakes the
    // thread; the last round sets 0.
    SetTimeout(queue.Count() > 0 ? backlogTimeout.load() : 0);
    return result;
}

tTcStatus pTcWorker::OnBacklog()
{
    return HandleQueued(perTick);
}

tTcStatus pTcWorker::OnWake(tTcStatus code, int32_t id, eTcSignalerKind kind)
{
    if (code == tTcStatus::Timeout)
        return OnBacklog();
    if (code.Failed())
        return OnError(code);
    if (id != kTcWorkerMessageId)
        return kind == TcKindPort ? OnPort(id) : OnSignal(id);
    tTcStatus result = HandleQueued(perSignal);
    return result.Ok() ? tTcStatus::Success : OnError(result);
}
