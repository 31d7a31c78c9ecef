// Whole Ethernet frames around a UDP payload, built byte by byte, with the
// fields a stream frame could get wrong set on purpose.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "GvspEncoder.h"

namespace ringtest {

using gvsptest::tBytes;

struct sFrameShape {
    uint32_t source = 0;      // IPv4, host order
    uint32_t destination = 0; // IPv4, host order
    uint16_t sourcePort = 3956;
    uint16_t destinationPort = 0;
    uint8_t protocol = 17;
    uint16_t fragment = 0;   // flags and offset word: 0x2000 more fragments, low 13 bits offset
    bool vlanTag = false;    // an 802.1Q tag before the ether type
    uint8_t headerWords = 5; // IPv4 header length in 32-bit words
    int udpLengthSkew = 0;   // added to the UDP length field
    int udpLength = -1;      // the UDP length field outright, when not -1
    int totalLengthSkew = 0; // added to the IPv4 total length field
};

inline void Put16(tBytes& out, uint32_t value)
{
    gvsptest::Put16(out, value);
}

inline tBytes EthernetFrame(const uint8_t destinationMac[6], const uint8_t sourceMac[6],
                            const sFrameShape& shape, const tBytes& payload)
{
    // Both addresses in one go: growing the vector from a 6-byte array trips
    // a false array-bounds warning of GCC 12 at -O2.
    tBytes out(12);
    std::memcpy(out.data(), destinationMac, 6);
    std::memcpy(out.data() + 6, sourceMac, 6);
    if (shape.vlanTag) {
        Put16(out, 0x8100);
        Put16(out, 5); // VLAN 5
    }
    Put16(out, 0x0800);
    const size_t ipStart = out.size();
    const uint32_t headerBytes = shape.headerWords * 4u;
    const uint32_t udpLength = 8 + static_cast<uint32_t>(payload.size());
    out.push_back(static_cast<uint8_t>(0x40 | shape.headerWords));
    out.push_back(0);
    Put16(out,
          static_cast<uint32_t>(static_cast<int>(headerBytes + udpLength) + shape.totalLengthSkew));
    Put16(out, 0x1234); // identification
    Put16(out, shape.fragment);
    out.push_back(64);
    out.push_back(shape.protocol);
    Put16(out, 0); // checksum, below
    gvsptest::Put32(out, shape.source);
    gvsptest::Put32(out, shape.destination);
    while (out.size() < ipStart + headerBytes)
        out.push_back(1); // options: no-operation
    uint32_t sum = 0;
    for (size_t i = ipStart; i < ipStart + headerBytes; i += 2)
        sum += uint32_t{out[i]} << 8 | out[i + 1];
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    out[ipStart + 10] = static_cast<uint8_t>(~sum >> 8);
    out[ipStart + 11] = static_cast<uint8_t>(~sum);
    Put16(out, shape.sourcePort);
    Put16(out, shape.destinationPort);
    Put16(out, shape.udpLength >= 0
                   ? static_cast<uint32_t>(shape.udpLength)
                   : static_cast<uint32_t>(static_cast<int>(udpLength) + shape.udpLengthSkew));
    Put16(out, 0); // no checksum
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

} // namespace ringtest
