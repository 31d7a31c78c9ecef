// Building and parsing GVCP packets. Pure functions over a buffer and its
// length: builders return the datagram size (0 when it does not fit or the
// arguments break a limit), parsers never read past the given size and
// reject every length inconsistency. Register values are in host order here;
// the wire carries them big-endian.
#pragma once

#include <cstdint>

#include "core/Status.h"
#include "gige/control/Gvcp.h"

namespace gvcp {

struct CommandHeader {
    uint8_t flags = 0;
    uint16_t command = 0;
    uint16_t length = 0;
    uint16_t requestId = 0;
};

struct AckHeader {
    uint16_t status = 0;
    uint16_t answer = 0;
    uint16_t length = 0;
    uint16_t ackId = 0;
};

// A hardware address as GVCP splits it.
struct Mac {
    uint16_t high = 0;
    uint32_t low = 0;
    bool operator==(const Mac&) const = default;
};

// The identity of a device everywhere in the library: the low 24 bits.
inline uint32_t UniqueIdOf(const Mac& mac)
{
    return mac.low & 0xFFFFFF;
}
bool HasMakerPrefix(const Mac& mac);

// The 248-byte discovery answer, texts terminated.
struct DiscoveryInfo {
    uint16_t versionMajor = 0;
    uint16_t versionMinor = 0;
    uint32_t deviceMode = 0;
    Mac mac;
    uint32_t ipSupported = 0;
    uint32_t ipCurrent = 0;
    uint32_t address = 0; // host order
    uint32_t subnet = 0;
    uint32_t gateway = 0;
    char manufacturer[33] = {};
    char model[33] = {};
    char deviceVersion[33] = {};
    char makerInfo[49] = {};
    char serial[17] = {};
    char userName[17] = {};
};

struct EventEntry {
    uint16_t eventId = 0;
    uint16_t channel = 0;
    uint16_t blockId = 0;
    uint64_t timestamp = 0;
};

// The 40-byte IP block. Addresses stay as the record keeps them (network
// order), so they are copied, not converted.
struct IpBlock {
    Mac mac;
    uint32_t supportedModes = 0;
    uint32_t modeFlags = 0;
    uint32_t addresses[6] = {}; // current address, mask, gateway; stored address, mask, gateway
};

struct LoaderAnnouncement {
    Mac mac;
    bool answersByUnicast = false; // flag bit 0x10 clear
    uint32_t parameter = 0;
};

// The GVCP status of an answer as an internal status code.
tTcStatus StatusToInternal(uint16_t status);
// Whether a command's result is the device's refusal (it answered, and
// would answer the same again) rather than no answer, a busy device or a
// local failure.
bool IsRefusal(tTcStatus result);

// Request ids run 1..0xFFFF; 0 is never sent.
inline uint16_t NextRequestId(uint16_t id)
{
    return id == 0xFFFF ? 1 : static_cast<uint16_t>(id + 1);
}

// ---- Builders ----------------------------------------------------------

// Any command with the given payload.
uint32_t BuildCommand(uint8_t* buffer, uint32_t capacity, uint8_t flags, uint16_t command,
                      uint16_t requestId, const uint8_t* payload, uint32_t payloadLength);
uint32_t BuildDiscovery(uint8_t* buffer, uint32_t capacity, uint16_t requestId);
uint32_t BuildReadRegisters(uint8_t* buffer, uint32_t capacity, uint8_t flags, uint16_t requestId,
                            const uint32_t* addresses, uint32_t count);
uint32_t BuildWriteRegisters(uint8_t* buffer, uint32_t capacity, uint8_t flags, uint16_t requestId,
                             const uint32_t* addresses, const uint32_t* values, uint32_t count);
uint32_t BuildReadMemory(uint8_t* buffer, uint32_t capacity, uint8_t flags, uint16_t requestId,
                         uint32_t address, uint32_t length);
uint32_t BuildWriteMemory(uint8_t* buffer, uint32_t capacity, uint8_t flags, uint16_t requestId,
                          uint32_t address, const uint8_t* data, uint32_t length);
uint32_t BuildPacketResend(uint8_t* buffer, uint32_t capacity, uint16_t requestId, uint16_t channel,
                           uint16_t blockId, uint32_t firstPacket, uint32_t lastPacket);
// 0x8801 (with data) or 0x8803.
uint32_t BuildMakerCommand(uint8_t* buffer, uint32_t capacity, uint8_t flags, uint16_t command,
                           uint16_t requestId, const Mac& target, uint32_t parameter,
                           const uint8_t* data, uint32_t dataLength);
// 0x9000 or 0x9002.
uint32_t BuildIpConfig(uint8_t* buffer, uint32_t capacity, uint8_t flags, uint16_t command,
                       uint16_t requestId, const IpBlock& block);
uint32_t BuildEventAck(uint8_t* buffer, uint32_t capacity, uint16_t ackId);

// ---- Parsers -----------------------------------------------------------

// At least 8 bytes and a length field that accounts for the whole datagram.
bool ParseAckHeader(const uint8_t* datagram, uint32_t size, AckHeader& header);
// The same, and the key 0x42.
bool ParseCommandHeader(const uint8_t* datagram, uint32_t size, CommandHeader& header);

// The payloads below are the bytes after the header, length from the header.

// Values of a READREG answer, at most capacity; returns how many.
uint32_t ParseReadRegisters(const uint8_t* payload, uint32_t length, uint32_t* values,
                            uint32_t capacity);
// The written count of a WRITEREG answer: the number sent when the index
// says all were written, else the index, capped at the number sent.
uint32_t ParseWriteRegisters(const uint8_t* payload, uint32_t length, uint32_t sent);
// The written count of a refused WRITEREG: its index counts the registers
// written before the refused one, capped at the number sent; 0 without one.
uint32_t ParseRefusedWrite(const uint8_t* payload, uint32_t length, uint32_t sent);
// A READMEM answer: the address, then the data. False when shorter than 4.
bool ParseReadMemory(const uint8_t* payload, uint32_t length, uint32_t& address,
                     const uint8_t*& data, uint32_t& dataLength);
bool ParseDiscovery(const uint8_t* payload, uint32_t length, DiscoveryInfo& info);
// At most 33 entries; a longer payload is read as 33.
uint32_t ParseEvents(const uint8_t* payload, uint32_t length, EventEntry* entries);

// What a device sends on the message channel.
enum class MessageKind {
    Invalid,   // short, wrong key, a length field that claims more than arrived,
               // or an event without one whole entry
    Event,     // EVENT_CMD: its entries are parsed
    EventData, // EVENTDATA_CMD: only acknowledged, never read
    Other,
};
// A message-channel datagram: the header (its length may leave trailing
// bytes unread, never claim more than the datagram holds) and, for an
// event, up to 33 entries taken from the bytes the header accounts for.
MessageKind ParseMessage(const uint8_t* datagram, uint32_t size, CommandHeader& header,
                         EventEntry* entries, uint32_t& count);

enum class MakerAnswer { Accept, WrongLength, Ignore };
// Accept: the data starts at payload + 16. WrongLength completes the
// command with Length; Ignore leaves it waiting.
MakerAnswer CheckMakerAnswer(const uint8_t* payload, uint32_t length, const Mac& expected,
                             uint32_t expectedDataLength, uint16_t answerCode);
bool ParseIpBlock(const uint8_t* payload, uint32_t length, IpBlock& block);
bool ParseLoaderAnnouncement(const uint8_t* datagram, uint32_t size,
                             LoaderAnnouncement& announcement);

} // namespace gvcp
