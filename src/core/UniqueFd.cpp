#include "core/UniqueFd.h"

#include <unistd.h>
#include <utility>

cTcUniqueFd& cTcUniqueFd::operator=(cTcUniqueFd&& other) noexcept
{
    if (this != &other)
        reset(other.release());
    return *this;
}

int cTcUniqueFd::release()
{
    return std::exchange(fd, -1);
}

void cTcUniqueFd::reset(int newFd)
{
    int old = std::exchange(fd, newFd < 0 ? -1 : newFd);
    // The descriptor is gone even when close reports an error (Linux frees
    // it before any), so a failure is not retried.
    if (old >= 0)
        close(old);
}
