/*
 * Turns an eventfd counter into a wake-up that poll() can see. Fire() adds one, which makes the
 * descriptor readable. TcWaitSignaler() polls a signaler's descriptor and then calls OnWaited(),
 * whose read resets the counter to zero.
 */
#include "core/Signal.h"

#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "core/SystemError.h"

cTcSignal::cTcSignal(int32_t signalerId) : pTcSignaler(signalerId, TcKindSignal)
{
    fd.reset(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
    if (!fd)
        status = TcTranslateSystemError(errno);
}

tTcStatus cTcSignal::Fire()
{
    uint64_t one = 1;
    if (write(fd.get(), &one, sizeof one) == sizeof one)
        return tTcStatus::Success;
    // A counter at its limit is still signalled: the firing is not lost.
    return errno == EAGAIN ? tTcStatus::Success : TcTranslateSystemError(errno);
}

void cTcSignal::OnWaited()
{
    uint64_t firings;
    // Three firings before a wait are read as 3 and cleared together. The descriptor is
    // non-blocking, so with none pending the read returns at once.
    [[maybe_unused]] ssize_t ignored = read(fd.get(), &firings, sizeof firings);
}

tTcStatus TcWaitSignaler(pTcSignaler& signaler, uint32_t timeout)
{
    pollfd entry{signaler.Handle(), POLLIN, 0};
    int result;
    do {
        result = poll(&entry, 1, timeout == 0 ? -1 : static_cast<int>(timeout));
    } while (result < 0 && errno == EINTR);
    if (result < 0)
        return tTcStatus::SystemFailure;
    if (result == 0)
        return tTcStatus::Timeout;
    signaler.OnWaited();
    return tTcStatus::Success;
}
