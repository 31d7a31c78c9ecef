/*
 * Collects checks as load-and-jump pairs in steps and turns them into a classic BPF program for a
 * socket. Jump distances stay open until Build() knows the final count, so the Require calls and
 * Add() must come before Attach(). Running out of room is remembered in overflowed and surfaces
 * only when Attach() fails.
 */
#include "core/SocketFilter.h"

#include <cerrno>
#include <sys/socket.h>

void cTcSocketFilter::Check(uint16_t load, uint32_t offset, uint16_t jump, uint32_t value,
                            bool rejectWhenTrue)
{
    if (count + 2 > kMaxInstructions) {
        // Stays set: a later, shorter Add() might still fit, but a program lacking this check must
        // not be attached.
        overflowed = true;
        return;
    }
    steps[count++] = {BPF_STMT(load, offset), false, false};
    steps[count++] = {BPF_JUMP(BPF_JMP | jump | BPF_K, value, 0, 0), rejectWhenTrue, true};
}

void cTcSocketFilter::RequireEqual(uint16_t load, uint32_t offset, uint32_t value)
{
    Check(load, offset, BPF_JEQ, value, false);
}

void cTcSocketFilter::RequireAtMost(uint16_t load, uint32_t offset, uint32_t value)
{
    // Classic BPF has no less-or-equal jump, so this tests for greater and rejects when that is
    // true.
    Check(load, offset, BPF_JGT, value, true);
}

void cTcSocketFilter::RequireClear(uint16_t load, uint32_t offset, uint32_t mask)
{
    Check(load, offset, BPF_JSET, mask, true);
}

void cTcSocketFilter::Add(const sock_filter& instruction)
{
    if (count + 1 > kMaxInstructions) {
        overflowed = true;
        return;
    }
    steps[count++] = {instruction, false, false};
}

// The accepting return follows the checks, the rejecting one comes last;
// every check jumps forward to it.
uint32_t cTcSocketFilter::Build(sock_filter (&program)[kMaxInstructions],
                                uint32_t acceptLength) const
{
    if (overflowed || count + 2 > kMaxInstructions)
        return 0;
    const uint32_t reject = count + 1;
    for (uint32_t i = 0; i < count; ++i) {
        program[i] = steps[i].instruction;
        if (!steps[i].jump)
            continue;
        // A BPF jump counts from the instruction after it. With one check, count is 2 and reject
        // is 3, so the jump at index 1 gets 3 - 1 - 1 = 1 and skips the accepting return at index
        // 2.
        const auto toReject = static_cast<uint8_t>(reject - i - 1);
        program[i].jt = steps[i].rejectWhenTrue ? toReject : 0;
        program[i].jf = steps[i].rejectWhenTrue ? 0 : toReject;
    }
    program[count] = BPF_STMT(BPF_RET | BPF_K, acceptLength);
    program[reject] = BPF_STMT(BPF_RET | BPF_K, 0);
    return reject + 1;
}

tTcStatus cTcSocketFilter::Attach(int fd, uint32_t acceptLength)
{
    sock_filter program[kMaxInstructions];
    const uint32_t length = Build(program, acceptLength);
    if (length == 0) {
        errno = E2BIG;
        return tTcStatus::SystemFailure;
    }
    sock_fprog attached{static_cast<unsigned short>(length), program};
    if (setsockopt(fd, SOL_SOCKET, SO_ATTACH_FILTER, &attached, sizeof attached) != 0)
        return tTcStatus::SystemFailure;
    return tTcStatus::Success;
}

tTcStatus TcAcceptOnlyFrom(int fd, uint32_t address)
{
    cTcSocketFilter filter;
    filter.RequireEqual(BPF_LD | BPF_W | BPF_ABS, static_cast<uint32_t>(SKF_NET_OFF + 12), address);
    return filter.Attach(fd);
}
