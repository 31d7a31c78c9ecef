// The host's network adapters: every interface that has a hardware address
// and an IPv4 address. Loopback is left out, as it can never reach a camera.
#pragma once

#include <cstddef>
#include <cstdint>
#include <net/if.h>
#include <vector>

#include "core/Status.h"

constexpr size_t kTcMacSize = 6;

struct sTcAdapter {
    char name[IF_NAMESIZE]; // terminated
    uint32_t index;         // the system's interface index
    uint8_t mac[kTcMacSize];
    uint32_t address; // first IPv4 address, host byte order
    uint32_t netmask; // its netmask, host byte order
};

// A snapshot of the adapter list; Read again to see changes. Not locked:
// its owner serialises use.
class cTcAdapterList {
public:
    // Replaces the snapshot: Success, Network when the system list cannot be read,
    // NoMemory when out of memory (the snapshot is then empty).
    tTcStatus Read();

    const std::vector<sTcAdapter>& Adapters() const { return adapters; }
    // nullptr when no adapter has this hardware address.
    const sTcAdapter* FindByMac(const uint8_t mac[kTcMacSize]) const;

    // Reads a fresh list and copies out the adapter with this hardware
    // address: Success, NotFound when there is none, or Read's failure.
    static tTcStatus Lookup(const uint8_t mac[kTcMacSize], sTcAdapter& adapter);

private:
    std::vector<sTcAdapter> adapters;
};
