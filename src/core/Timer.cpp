/*
 * Wraps a timerfd as a signaler that becomes readable when a period elapses. Arm() and Rearm()
 * reach the kernel through Program(), and Disarm() passes it zero. period keeps the last value
 * given to Arm() so that Rearm(0) can reuse it.
 */
#include "core/Timer.h"

#include <cerrno>
#include <sys/timerfd.h>
#include <unistd.h>

#include "core/SystemError.h"

cTcTimer::cTcTimer(int32_t signalerId) : pTcSignaler(signalerId, TcKindTimer)
{
    // Non-blocking because Program(0) reads even when no expiry is pending; a blocking read would
    // hang there.
    fd.reset(timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC));
    if (!fd)
        status = TcTranslateSystemError(errno);
}

tTcStatus cTcTimer::Program(uint32_t milliseconds)
{
    itimerspec spec{};
    // 1500 ms becomes 1 s and 500000000 ns; zero in both fields disarms the timer.
    spec.it_value.tv_sec = milliseconds / 1000;
    spec.it_value.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
    spec.it_interval = spec.it_value;
    if (timerfd_settime(fd.get(), 0, &spec, nullptr) != 0)
        return TcTranslateSystemError(errno);
    // A disarmed timer must not leave an old expiry readable.
    if (milliseconds == 0)
        OnWaited();
    return tTcStatus::Success;
}

tTcStatus cTcTimer::Arm(uint32_t newPeriod)
{
    period = newPeriod;
    armed = false;
    if (newPeriod == 0)
        return tTcStatus::BadParameter;
    tTcStatus result = Program(newPeriod);
    armed = result.Ok();
    return result;
}

void cTcTimer::Disarm()
{
    armed = false;
    // Only a timer whose construction failed could refuse, and no one
    // keeps such a timer.
    Program(0).Ignore();
}

tTcStatus cTcTimer::Rearm(uint32_t newPeriod)
{
    return Arm(newPeriod == 0 ? period.load() : newPeriod);
}

void cTcTimer::OnWaited()
{
    uint64_t expiries;
    [[maybe_unused]] ssize_t ignored = read(fd.get(), &expiries, sizeof expiries);
}
