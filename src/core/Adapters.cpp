/*
 * Builds a snapshot of usable adapters by joining two kinds of entries in the list from
 * getifaddrs: packet-family entries give name, index and hardware address, IPv4 entries give
 * address and netmask. Read walks the packet entries and, for each one accepted, searches the same
 * list again for a matching IPv4 entry; an interface without one is left out. Lookup does a Read
 * into a temporary list and searches it with FindByMac.
 */
#include "core/Adapters.h"

#include <arpa/inet.h>
#include <cstring>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <netinet/in.h>
#include <new>

namespace {

// Releases the system list on every path.
struct IfAddrs {
    // Stays null until getifaddrs succeeds, so the destructor has nothing to free after a failure.
    ifaddrs* list = nullptr;
    ~IfAddrs()
    {
        if (list)
            freeifaddrs(list);
    }
};

// An IPv4 entry belongs to an interface under its own name or under a
// label "name:alias" that the administrator gave an extra address.
bool BelongsTo(const char* entryName, const char* interfaceName)
{
    // The character after the common prefix decides: for interface "eth1", entry "eth10" has '0'
    // there and is refused, while "eth1:0" has ':' and passes. Equal prefixes also mean the entry
    // name has not ended earlier, so reading that position is in bounds.
    size_t length = strlen(interfaceName);
    return strncmp(entryName, interfaceName, length) == 0 &&
           (entryName[length] == '\0' || entryName[length] == ':');
}

uint32_t HostOrder(const sockaddr* address)
{
    // A missing address or netmask yields 0.
    if (!address || address->sa_family != AF_INET)
        return 0;
    sockaddr_in inet;
    memcpy(&inet, address, sizeof inet);
    return ntohl(inet.sin_addr.s_addr);
}

// Fills name, index and hardware address from a packet-family entry; false
// for interfaces that are no Ethernet-like adapters.
bool FromPacketEntry(const ifaddrs& entry, sTcAdapter& adapter)
{
    if (!entry.ifa_addr || (entry.ifa_flags & IFF_LOOPBACK) != 0 || !entry.ifa_name)
        return false;
    sockaddr_ll link;
    memcpy(&link, entry.ifa_addr, sizeof link);
    // The name check also guarantees that strcpy below fits, terminator included.
    if (link.sll_halen != kTcMacSize || strlen(entry.ifa_name) >= IF_NAMESIZE)
        return false;
    adapter = sTcAdapter{};
    strcpy(adapter.name, entry.ifa_name);
    adapter.index = static_cast<uint32_t>(link.sll_ifindex);
    memcpy(adapter.mac, link.sll_addr, kTcMacSize);
    return true;
}

// The first IPv4 entry of the adapter, in the system's order.
bool FindAddress(const ifaddrs* list, sTcAdapter& adapter)
{
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET || !entry->ifa_name)
            continue;
        if (!BelongsTo(entry->ifa_name, adapter.name))
            continue;
        adapter.address = HostOrder(entry->ifa_addr);
        adapter.netmask = HostOrder(entry->ifa_netmask);
        return true;
    }
    return false;
}

} // namespace

tTcStatus cTcAdapterList::Read()
{
    // Cleared first, so a failed read leaves an empty list; pointers from an earlier FindByMac are
    // invalid from here on.
    adapters.clear();
    IfAddrs system;
    if (getifaddrs(&system.list) != 0)
        return tTcStatus::Network;
    try {
        for (const ifaddrs* entry = system.list; entry; entry = entry->ifa_next) {
            if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_PACKET)
                continue;
            sTcAdapter adapter;
            // The order matters: FindAddress matches against the name that FromPacketEntry has
            // just filled in.
            if (FromPacketEntry(*entry, adapter) && FindAddress(system.list, adapter))
                adapters.push_back(adapter);
        }
    } catch (const std::bad_alloc&) {
        adapters.clear();
        return tTcStatus::NoMemory;
    }
    return tTcStatus::Success;
}

const sTcAdapter* cTcAdapterList::FindByMac(const uint8_t mac[kTcMacSize]) const
{
    for (const sTcAdapter& adapter : adapters)
        if (memcmp(adapter.mac, mac, kTcMacSize) == 0)
            return &adapter;
    return nullptr;
}

tTcStatus cTcAdapterList::Lookup(const uint8_t mac[kTcMacSize], sTcAdapter& adapter)
{
    cTcAdapterList list;
    if (tTcStatus result = list.Read(); result.Failed())
        return result;
    const sTcAdapter* found = list.FindByMac(mac);
    if (!found)
        return tTcStatus::NotFound;
    // Copied out because found points into the local list, which is gone on return.
    adapter = *found;
    return tTcStatus::Success;
}
