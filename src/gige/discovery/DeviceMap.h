// What discovery knows of the devices it has seen, by unique id. The table
// is bounded: every made-up id a host on the segment sends would otherwise
// stay in it for good.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <netinet/in.h>

#include "core/Adapters.h"
#include "core/Locker.h"
#include "gige/control/GvcpFormat.h"

// Whether unicast pings reach a device. Unknown until the first verdict, so
// that a caller can wait for one instead of taking "not yet pinged" for
// "unreachable".
enum class eTcReachability : uint8_t { Unknown, Reachable, Unreachable };

struct sTcDeviceRecord {
    uint16_t lastAnswerId = 0; // answers of one round through several adapters count once
    gvcp::DiscoveryInfo announce;
    uint16_t announceSum = 0;
    uint32_t privilege = 0;
    uint8_t discoveryMisses = 0;
    uint8_t pingMisses = 0;
    uint16_t silentRounds = 0; // discovery rounds unheard of while not listed
    sockaddr_in source{};
    bool listed = false;     // present: detected and not missing
    bool everListed = false; // announced as detected at least once
    eTcReachability reachability = eTcReachability::Unknown;
    bool seeked = false; // found by a seek rather than by broadcast
    gvcp::Mac deviceMac;
    bool unicastAnswers = false;
    bool loader = false; // announced itself in loader mode
    uint8_t adapterMac[kTcMacSize] = {};
    bool paused = false; // a control session's heartbeat watches it
};

// Only the discoverer reads and changes it, under the map's own lock.
class cTcGigEDeviceMap : private cTcLocker {
    friend class cTcGigEDiscoverer;

public:
    cTcGigEDeviceMap() : cTcLocker({"device map", eTcLockLevel::DeviceMap}) {}

    // Far more cameras than one host drives.
    static constexpr size_t kCapacity = 1024;

private:
    // All under the lock, by the discoverer.
    // Creates a zeroed record when there is none; nullptr when that fails or
    // the table is full.
    sTcDeviceRecord* Get(uint32_t id) TC_REQUIRES(TC_OWN_LOCK);
    sTcDeviceRecord* Find(uint32_t id) TC_REQUIRES(TC_OWN_LOCK);
    bool Full() TC_REQUIRES(TC_OWN_LOCK) { return records.size() >= kCapacity; }
    size_t Size() TC_REQUIRES(TC_OWN_LOCK) { return records.size(); }
    std::map<uint32_t, sTcDeviceRecord>& Records() TC_REQUIRES(TC_OWN_LOCK) { return records; }

    std::map<uint32_t, sTcDeviceRecord> records TC_GUARDED_BY(TC_OWN_LOCK);
};

// Ones' complement sum of 16-bit words, as IP headers use it.
uint16_t TcInternetChecksum(const uint8_t* bytes, uint32_t length);
