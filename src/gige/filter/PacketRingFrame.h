// One block of the packet ring and the Ethernet frames in it, checked field
// by field: the UDP payload of an unfragmented, untagged IPv4 datagram from
// the camera to the stream port, or nothing. The kernel filter already
// passes only those; the frames are read again here because nothing from
// the wire is trusted, and the block's own offsets are followed only inside
// the block.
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

class pTcRingReader {
public:
    virtual ~pTcRingReader() = default;
    // One of the stream's UDP payloads; valid only during the call.
    virtual void Datagram(const uint8_t* payload, uint32_t length) = 0;
};

// Walks the frames of one TPACKET_V3 block of blockSize bytes and hands the
// stream's datagrams to the reader. Returns the frames seen.
uint32_t TcWalkRingBlock(const uint8_t* block, uint32_t blockSize, const sTcRingMatch& match,
                         pTcRingReader& reader);
