// One Ethernet frame off the packet ring, checked field by field: the UDP
// payload of an unfragmented, untagged IPv4 datagram from the camera to the
// stream port, or nothing. The kernel filter already passes only those; the
// frame is read again here because nothing from the wire is trusted.
#pragma once

#include <cstdint>

struct sTcRingMatch {
    uint32_t cameraAddress = 0; // host order
    uint16_t streamPort = 0;    // host order
};

// True with the UDP payload when the frame is one of the stream's datagrams;
// never reads past `length` bytes.
bool TcRingDatagram(const uint8_t* frame, uint32_t length, const sTcRingMatch& match,
                    const uint8_t*& payload, uint32_t& payloadLength);
