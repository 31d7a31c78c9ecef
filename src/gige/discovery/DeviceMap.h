// What discovery knows of every device it has ever seen, by unique id.
#pragma once

#include <cstdint>
#include <map>
#include <netinet/in.h>

#include "core/Adapters.h"
#include "core/Locker.h"
#include "gige/control/GvcpFormat.h"

struct sTcDeviceRecord {
    uint16_t lastAnswerId = 0;   // answers of one round through several adapters count once
    uint8_t announceRaw[gvcp::kDiscoveryAnswerSize] = {};
    gvcp::DiscoveryInfo announce;
    uint16_t announceSum = 0;
    uint32_t privilege = 0;
    uint8_t discoveryMisses = 0;
    uint8_t pingMisses = 0;
    sockaddr_in source{};
    bool listed = false;        // present: detected and not missing
    bool reachable = false;     // answers unicast pings
    bool seeked = false;        // found by a seek rather than by broadcast
    gvcp::Mac deviceMac;
    bool unicastAnswers = false;
    uint8_t adapterMac[kTcMacSize] = {};
    bool paused = false;        // a control session's heartbeat watches it
};

class cTcGigEDeviceMap : public cTcLocker {
public:
    // Creates a zeroed record when there is none; nullptr when that fails.
    sTcDeviceRecord* Get(uint32_t id);
    sTcDeviceRecord* Find(uint32_t id);
    std::map<uint32_t, sTcDeviceRecord>& Records() { return records; }

private:
    std::map<uint32_t, sTcDeviceRecord> records;
};

// Ones' complement sum of 16-bit words, as IP headers use it.
uint16_t TcInternetChecksum(const uint8_t* bytes, uint32_t length);
