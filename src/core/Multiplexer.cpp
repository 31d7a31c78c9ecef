/*
 * Keeps a list of signalers that other threads may change and polls a private copy of it, so the
 * loop can wait without holding the lock. Attach and Detach edit the list under the lock and mark
 * it dirty; Run copies it before the next wait, polls, and dispatches one ready signaler per
 * round. Since a signaler can be detached during the wait or the handler, Run looks it up again
 * before OnWaited and OnFired.
 */
#include "core/Multiplexer.h"

#include <algorithm>
#include <cerrno>
#include <new>

pTcMultiplexer::pTcMultiplexer()
{
    try {
        attached.reserve(kMaxSignalers);
    } catch (const std::bad_alloc&) {
        status = tTcStatus::NoMemory;
    }
}

tTcStatus pTcMultiplexer::Attach(pTcSignaler& signaler)
{
    cTcLockGuard guard(lock);
    if (attached.size() >= kMaxSignalers)
        return tTcStatus::Length;
    if (std::find(attached.begin(), attached.end(), &signaler) != attached.end())
        return tTcStatus::AlreadyExists;
    // Asked only after the space and duplicate tests; a refusal leaves the list unchanged.
    if (tTcStatus refused = signaler.OnAttach(); refused.Failed())
        return refused;
    attached.push_back(&signaler); // capacity reserved: cannot fail
    dirty = true;
    return tTcStatus::Success;
}

tTcStatus pTcMultiplexer::Detach(pTcSignaler& signaler)
{
    cTcLockGuard guard(lock);
    auto found = std::find(attached.begin(), attached.end(), &signaler);
    if (found == attached.end())
        return tTcStatus::NotFound;
    if (tTcStatus refused = signaler.OnDetach(); refused.Failed())
        return refused;
    attached.erase(found);
    dirty = true;
    return tTcStatus::Success;
}

void pTcMultiplexer::RebuildWaitSet()
{
    // Index i names the same signaler in both arrays, and attachment order is kept, which makes
    // WaitOnce favour the earliest.
    waitCount = attached.size();
    for (size_t i = 0; i < waitCount; ++i) {
        waitSignalers[i] = attached[i];
        waitFds[i] = pollfd{attached[i]->Handle(), POLLIN, 0};
    }
    dirty = false;
}

pTcMultiplexer::Wake pTcMultiplexer::WaitOnce()
{
    uint32_t limit = timeout;
    int ready;
    do {
        // poll takes a negative timeout as no limit, while 0 would return at once, so a limit of 0
        // becomes -1.
        ready = poll(waitFds.data(), waitCount, limit == 0 ? -1 : static_cast<int>(limit));
    } while (ready < 0 && errno == EINTR);
    if (ready < 0)
        return {tTcStatus::SystemFailure, nullptr};
    if (ready == 0)
        return {tTcStatus::Timeout, nullptr};
    // Any event bit counts, not just POLLIN, because poll also reports errors and hang-ups that
    // were not asked for.
    for (size_t i = 0; i < waitCount; ++i)
        if (waitFds[i].revents != 0)
            return {tTcStatus::Success, waitSignalers[i]};
    return {tTcStatus::SystemFailure, nullptr};
}

tTcStatus pTcMultiplexer::Run()
{
    tTcStatus code = OnStart();
    while (code.Ok()) {
        {
            cTcLockGuard guard(lock);
            if (dirty)
                RebuildWaitSet();
        }
        Wake wake = WaitOnce();
        {
            cTcLockGuard guard(lock);
            // Detached while we waited: the wake-up belongs to nobody now.
            bool orphaned = wake.signaler && !IsAttachedLocked(*wake.signaler);
            // Consume the wake-up before looking at the stop flag: a Stop that
            // fires after this leaves its firing for the next wait, one that
            // fired before has set the flag already.
            if (wake.signaler && !orphaned)
                wake.signaler->OnWaited();
            if (stopRequested)
                break;
            if (orphaned)
                continue;
        }
        if (wake.signaler) {
            current = wake.signaler;
            // The lock is free here, so other threads can attach and detach while the handler
            // runs.
            code = OnWake(tTcStatus::Success, wake.signaler->Id(), wake.signaler->Kind());
            current = nullptr;
            // The handler may have detached (and destroyed) its own signaler.
            cTcLockGuard guard(lock);
            if (IsAttachedLocked(*wake.signaler))
                wake.signaler->OnFired();
        } else {
            code = OnWake(wake.code, 0, TcKindSignal);
        }
    }
    return OnStop(code);
}

// Compares addresses only and never reads the signaler, which may be gone already. The caller
// holds the lock.
bool pTcMultiplexer::IsAttachedLocked(const pTcSignaler& signaler) const
{
    return std::find(attached.begin(), attached.end(), &signaler) != attached.end();
}

tTcStatus pTcMultiplexer::OnWake(tTcStatus, int32_t, eTcSignalerKind)
{
    return tTcStatus::Success;
}
