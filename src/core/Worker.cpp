#include "core/Worker.h"

#include <new>

pTcWorker::pTcWorker()
{
    Inherit(queue.Status());
    Inherit(messageSignal.Status());
}

pTcWorker::~pTcWorker() = default;

void pTcWorker::Dispose(cTcMessage* message)
{
    if (message->autoDelete)
        delete message;
}

tTcStatus pTcWorker::Post(cTcMessage* message)
{
    cTcLockGuard guard(lock);
    if (stopRequested)
        return TcIntSystemFailure;
    if (tTcStatus result = queue.Push(message); result != 0)
        return result;
    return messageSignal.Fire();
}

tTcStatus pTcWorker::Post(int32_t what, uint32_t param)
{
    auto* message = new (std::nothrow) cTcMessage(what, param);
    if (!message)
        return TcIntNoMemory;
    tTcStatus result = Post(message);
    if (result != 0)
        delete message;
    return result;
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

tTcStatus pTcWorker::OnStop(tTcStatus code)
{
    for (;;) {
        cTcMessage* message = nullptr;
        {
            cTcLockGuard guard(lock);
            if (queue.Pop(message) != 0)
                break;
        }
        DiscardMessage(*message);
        Dispose(message);
    }
    Detach(messageSignal);
    return code;
}

tTcStatus pTcWorker::HandleQueued(uint32_t limit)
{
    tTcStatus result = 0;
    for (uint32_t handled = 0; handled < limit && result == 0; ++handled) {
        cTcMessage* message = nullptr;
        {
            cTcLockGuard guard(lock);
            if (queue.Pop(message) != 0)
                break;
        }
        result = HandleMessage(*message);
        Dispose(message);
    }
    cTcLockGuard guard(lock);
    SetTimeout(queue.Count() > 0 ? backlogTimeout.load() : 0);
    return result;
}

tTcStatus pTcWorker::OnBacklog()
{
    return HandleQueued(perTick);
}

tTcStatus pTcWorker::OnWake(tTcStatus code, int32_t id, eTcSignalerKind kind)
{
    if (code == TcErrTimeout)
        return OnBacklog();
    if (code != 0)
        return OnError(code);
    if (id != kTcWorkerMessageId)
        return kind == TcKindPort ? OnPort(id) : OnSignal(id);
    tTcStatus result = HandleQueued(perSignal);
    return result == 0 ? 0 : OnError(result);
}
