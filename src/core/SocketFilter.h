// Classic socket filters (SO_ATTACH_FILTER): a program is a list of checks
// on the datagram, each of which turns it away when it fails, then one
// accepting return. The kernel runs it before a datagram is queued, so a
// datagram it turns away never wakes a thread nor costs a copy.
#pragma once

#include <cstdint>
#include <linux/filter.h>

#include "core/Status.h"

class cTcSocketFilter {
public:
    // Room for the longest program the library builds.
    static constexpr uint32_t kMaxInstructions = 32;
    // Longer than any datagram: nothing accepted is cut.
    static constexpr uint32_t kWhole = 0x40000;

    // Checks on the value a load (BPF_W/BPF_H/BPF_B with BPF_ABS or
    // BPF_IND) reads at offset: passes when it equals value, is at most
    // value, or has none of mask's bits set.
    void RequireEqual(uint16_t load, uint32_t offset, uint32_t value);
    void RequireAtMost(uint16_t load, uint32_t offset, uint32_t value);
    void RequireClear(uint16_t load, uint32_t offset, uint32_t mask);
    // An instruction that is not a check (an index register load).
    void Add(const sock_filter& instruction);

    // Attaches the program, its accepting return keeping acceptLength bytes.
    // SystemFailure (with errno kept) when the kernel refuses it or it has
    // grown past kMaxInstructions.
    tTcStatus Attach(int fd, uint32_t acceptLength = kWhole);

private:
    // The program's length, 0 when it did not fit.
    uint32_t Build(sock_filter (&program)[kMaxInstructions], uint32_t acceptLength) const;
    struct sStep {
        sock_filter instruction;
        bool rejectWhenTrue; // a jump to the rejecting return, on true or on false
        bool jump;
    };
    void Check(uint16_t load, uint32_t offset, uint16_t jump, uint32_t value, bool rejectWhenTrue);

    sStep steps[kMaxInstructions] = {};
    uint32_t count = 0;
    bool overflowed = false;
};

// For a UDP socket: only datagrams from this IPv4 address (host order) are
// queued. The filter reads the sender from the IP header through the
// kernel's network-header offset, as a UDP socket's filter sees the
// datagram from its UDP header on.
tTcStatus TcAcceptOnlyFrom(int fd, uint32_t address);
