// Short jobs that may block on the network, each on a thread of its own, so
// that one slow device never holds up work for another (describing a camera
// takes a dozen round trips). Finished threads are joined when the next job
// starts; JoinAll waits for every job.
#pragma once

#include <functional>
#include <list>
#include <memory>
#include <mutex>

#include "core/Locker.h"
#include "core/Thread.h"

class cTcJobThreads {
public:
    cTcJobThreads() = default;
    ~cTcJobThreads();
    cTcJobThreads(const cTcJobThreads&) = delete;
    cTcJobThreads& operator=(const cTcJobThreads&) = delete;

    // Any thread but a job's own. The name must outlive the job.
    tTcStatus Run(const char* name, std::function<void()> job);
    // Not from a job: waits for every job started so far.
    void JoinAll();

private:
    class cJob : public pTcThread {
    public:
        cJob(const char* name, std::function<void()> body);
        ~cJob() override;
        bool Finished() const { return finished; }

    protected:
        tTcStatus Run() override;

    private:
        std::function<void()> job;
    };

    void JoinFinished();

    cTcMutex mutex{{"job threads", eTcLockLevel::JobThreads}};
    std::list<std::unique_ptr<cJob>> jobs TC_GUARDED_BY(mutex);
};
