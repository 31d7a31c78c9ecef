#include "core/Thread.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "core/LockOrder.h"
#include "core/SystemError.h"
#include "core/Trace.h"

namespace {

thread_local pTcThread* currentThread = nullptr;

// Levels map onto nice values of the normal scheduler. Time-critical threads
// get the strongest nice value rather than a real-time class: a real-time
// thread that spins can freeze a small machine, and a nice value is enough to
// keep the stream threads ahead of the application. Any other number is
// taken as a nice value as it stands.
int NiceForLevel(int level)
{
    switch (level) {
    case TcPriorityLowest:
        return 10;
    case TcPriorityBelowNormal:
        return 5;
    case TcPriorityNormal:
        return 0;
    case TcPriorityAboveNormal:
        return -5;
    case TcPriorityHighest:
        return -10;
    case TcPriorityTimeCritical:
        return -15;
    default:
        return level;
    }
}

} // namespace

pTcThread::~pTcThread()
{
    std::lock_guard guard(joinMutex);
    if (!started)
        return;
    // The owner joins before destruction. By now the subclass whose Run()
    // the thread may still be executing is gone (its members destroyed, its
    // overrides no longer dispatched), so waiting for it here would let it
    // run on a destroyed object.
    Report("thread %s destroyed without a join", name);
    if (kTcLockOrderChecked) {
        std::fprintf(stderr, "Tessra thread \"%s\" destroyed without a join\n", name);
        std::fflush(stderr);
        std::abort();
    }
    // Elsewhere, a thread left running on freed memory would be worse than
    // this late join.
    JoinLocked();
}

pTcThread* pTcThread::Current()
{
    return currentThread;
}

void* pTcThread::Body(void* self)
{
    auto* thread = static_cast<pTcThread*>(self);
    currentThread = thread;
    pthread_setname_np(pthread_self(), thread->name);
    tTcStatus code = thread->Run();
    thread->exitCode.store(code);
    currentThread = nullptr;
    thread->finished = true;
    thread->ended.Set(code.Code());
    return nullptr;
}

tTcStatus pTcThread::Start()
{
    std::lock_guard guard(joinMutex);
    if (started) {
        if (!finished)
            return tTcStatus::AlreadyExists;
        JoinLocked();
    }
    stopRequested = false;
    finished = false;
    ended.Reset();
    int error = pthread_create(&handle, nullptr, &pTcThread::Body, this);
    if (error != 0)
        return TcTranslateSystemError(error);
    started = true;
    return tTcStatus::Success;
}

void pTcThread::JoinLocked()
{
    pthread_join(handle, nullptr);
    started = false;
}

tTcStatus pTcThread::Stop()
{
    return tTcStatus::NotSupported;
}

void pTcThread::StopAndWait()
{
    Stop().Ignore();
    Wait(0).Ignore();
}

tTcStatus pTcThread::Wait(uint32_t timeout)
{
    if (IsCurrentThread())
        return tTcStatus::BadSequence; // a thread cannot wait for itself
    std::lock_guard guard(joinMutex);
    if (!started)
        return tTcStatus::Success;
    if (ended.Wait(timeout).Failed())
        return tTcStatus::Timeout;
    JoinLocked();
    return tTcStatus::Success;
}

bool pTcThread::IsRunning()
{
    return started && !finished;
}

bool pTcThread::IsCurrentThread() const
{
    return currentThread == this;
}

tTcStatus pTcThread::SetPriority(int level)
{
    if (level == TcPriorityIdle) {
        sched_param param{};
        int error = pthread_setschedparam(pthread_self(), SCHED_IDLE, &param);
        return TcTranslateSystemError(error);
    }
    auto tid = static_cast<id_t>(syscall(SYS_gettid));
    if (setpriority(PRIO_PROCESS, tid, NiceForLevel(level)) == 0)
        return tTcStatus::Success;
    // A raise this process may not make is not an error: the thread keeps
    // running at the priority it has.
    if (errno == EACCES || errno == EPERM) {
        Trace("thread %s keeps its priority (no permission for level %d)", name, level);
        return tTcStatus::Success;
    }
    return TcTranslateSystemError(errno);
}

void pTcThread::SetName(const char* newName)
{
    name = newName ? newName : "";
}
