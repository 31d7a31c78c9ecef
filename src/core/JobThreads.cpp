/*
 * Keeps every job's thread object in a list until it is joined. Destroying a cJob waits for its
 * thread, so JoinFinished and JoinAll move entries to a local list under the mutex and let that
 * list die after unlocking; a slow job then does not block other callers on the mutex.
 */
#include "core/JobThreads.h"

#include <new>

cTcJobThreads::cJob::cJob(const char* name, std::function<void()> body) : job(std::move(body))
{
    SetName(name);
}

cTcJobThreads::cJob::~cJob()
{
    Wait(0).Ignore(); // without a limit: only a job waiting for itself is refused
}

tTcStatus cTcJobThreads::cJob::Run()
{
    job();
    return tTcStatus::Success;
}

cTcJobThreads::~cTcJobThreads()
{
    JoinAll();
}

tTcStatus cTcJobThreads::Run(const char* name, std::function<void()> job)
{
    JoinFinished();
    auto thread = std::unique_ptr<cJob>(new (std::nothrow) cJob(name, std::move(job)));
    if (!thread)
        return tTcStatus::NoMemory;
    // The move below empties thread, so this pointer is kept to start the job and to find its
    // entry if starting fails.
    cJob* started = thread.get();
    {
        cTcGuard guard(mutex);
        try {
            jobs.push_back(std::move(thread));
        } catch (const std::bad_alloc&) {
            return tTcStatus::NoMemory;
        }
    }
    tTcStatus result = started->Start();
    if (result.Failed()) {
        cTcGuard guard(mutex);
        jobs.remove_if(
            [started](const std::unique_ptr<cJob>& entry) { return entry.get() == started; });
    }
    return result;
}

void cTcJobThreads::JoinFinished()
{
    std::list<std::unique_ptr<cJob>> done;
    {
        cTcGuard guard(mutex);
        for (auto entry = jobs.begin(); entry != jobs.end();) {
            // Taken before the splice, after which entry belongs to done.
            auto next = std::next(entry);
            if ((*entry)->Finished())
                done.splice(done.end(), jobs, entry);
            entry = next;
        }
    }
    // Joined here, outside the lock.
}

void cTcJobThreads::JoinAll()
{
    std::list<std::unique_ptr<cJob>> all;
    {
        cTcGuard guard(mutex);
        all.swap(jobs);
    }
}
