/*
 * Finds or creates device records in the bounded table, and computes the checksum by which the
 * discoverer notices changed announcements and adapter addresses.
 */
#include "gige/discovery/DeviceMap.h"

#include <new>

sTcDeviceRecord* cTcGigEDeviceMap::Get(uint32_t id)
{
    if (sTcDeviceRecord* record = Find(id))
        return record;
    // Tested only after the lookup, so a full table still hands out the records it holds.
    if (Full())
        return nullptr;
    try {
        return &records[id];
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

sTcDeviceRecord* cTcGigEDeviceMap::Find(uint32_t id)
{
    auto found = records.find(id);
    return found == records.end() ? nullptr : &found->second;
}

uint16_t TcInternetChecksum(const uint8_t* bytes, uint32_t length)
{
    uint32_t sum = 0;
    for (uint32_t i = 0; i + 1 < length; i += 2)
        sum += static_cast<uint32_t>(bytes[i] << 8 | bytes[i + 1]);
    if (length % 2)
        sum += static_cast<uint32_t>(bytes[length - 1] << 8);
    // One fold can carry again: 0x1FFFF gives 0x10000, then 1.
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<uint16_t>(~sum);
}
