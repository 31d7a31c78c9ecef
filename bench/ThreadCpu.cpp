/*
 * Reads CPU time in nanoseconds, by thread name from /proc or from the POSIX CPU clocks for the
 * calling thread and the process. The lookup by name scans the task directory afresh on each call
 * and keeps no state, so callers measure a span by subtracting two readings.
 */
#include "ThreadCpu.h"

#include <dirent.h>
#include <time.h>

#include <fstream>

namespace {

int64_t ClockNs(clockid_t clock)
{
    timespec t{};
    ::clock_gettime(clock, &t);
    return int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

// The first field of schedstat: time on a CPU in nanoseconds, finer than the
// clock ticks of stat.
int64_t ScheduledNs(const std::string& task)
{
    std::ifstream in("/proc/self/task/" + task + "/schedstat");
    int64_t ns = -1;
    return in >> ns ? ns : -1;
}

} // namespace

int64_t TcThreadCpuNs(const std::string& name)
{
    DIR* tasks = ::opendir("/proc/self/task");
    if (tasks == nullptr)
        return -1;
    int64_t result = -1;
    while (dirent* entry = ::readdir(tasks)) {
        const std::string task = entry->d_name;
        if (task[0] == '.')
            continue;
        std::ifstream comm("/proc/self/task/" + task + "/comm");
        std::string threadName;
        if (std::getline(comm, threadName) && threadName == name) {
            const int64_t ns = ScheduledNs(task);
            // Threads of one name add up: 500 and then 300 give 800. One whose schedstat cannot be
            // read is left out.
            if (ns >= 0)
                result = (result < 0 ? 0 : result) + ns;
        }
    }
    ::closedir(tasks);
    return result;
}

int64_t TcOwnThreadCpuNs()
{
    return ClockNs(CLOCK_THREAD_CPUTIME_ID);
}

int64_t TcProcessCpuNs()
{
    return ClockNs(CLOCK_PROCESS_CPUTIME_ID);
}
