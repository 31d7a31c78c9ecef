// GVCP packets as the camera sees them: commands in, acknowledgements out,
// plus the device-initiated commands (events, loader announcement).
// Pure functions over buffers; nothing here touches a socket.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace camsim {

namespace gvcp {
inline constexpr std::uint8_t kKey = 0x42;
inline constexpr std::size_t kHeaderSize = 8;
// A 4-byte address and the 536 data bytes of kMaxMemBytes fill the 540 exactly, so the two limits
// have to change together.
inline constexpr std::size_t kMaxPayload = 540;
inline constexpr std::size_t kMaxMemBytes = 536;
inline constexpr std::size_t kDiscoveryPayload = 248;
// The MAC's 6 bytes and the eight 32-bit words of IpBlock come to 38, so the 40-byte block has 2
// bytes over.
inline constexpr std::size_t kIpBlockSize = 40;
inline constexpr std::size_t kMakerBlockSize = 16;
// The fields of EventEntry add up to 14 bytes, three of 2 and one of 8, so an entry has 2 bytes
// over.
inline constexpr std::size_t kEventEntrySize = 16;

inline constexpr std::uint8_t kFlagAckRequired = 0x01;
inline constexpr std::uint8_t kFlagAllowBroadcast = 0x10;
inline constexpr std::uint8_t kFlagUnicastLoader = 0x80;

// Each acknowledgement here is its command plus one: 0x0080 is answered by 0x0081 and 0x8801 by
// 0x8802. Setting bit 0 is not the same thing, because the maker commands are odd and would come
// back unchanged. Resend and the loader announcement have no acknowledgement value.
enum Command : std::uint16_t {
    kDiscoveryCmd = 0x0002,
    kDiscoveryAck = 0x0003,
    kPacketResendCmd = 0x0040,
    kReadRegCmd = 0x0080,
    kReadRegAck = 0x0081,
    kWriteRegCmd = 0x0082,
    kWriteRegAck = 0x0083,
    kReadMemCmd = 0x0084,
    kReadMemAck = 0x0085,
    kWriteMemCmd = 0x0086,
    kWriteMemAck = 0x0087,
    kEventCmd = 0x00C0,
    kEventAck = 0x00C1,
    kLoaderAnnounce = 0x8800,
    kMakerDataCmd = 0x8801,
    kMakerDataAck = 0x8802,
    kMakerCmd = 0x8803,
    kMakerAck = 0x8804,
    kIpConfigReadCmd = 0x9000,
    kIpConfigReadAck = 0x9001,
    kIpConfigWriteCmd = 0x9002,
    kIpConfigWriteAck = 0x9003,
};

// Success is 0 and every failure has bit 15 set, so a plain comparison with 0 tells them apart.
enum Status : std::uint16_t {
    kSuccess = 0x0000,
    kNotImplemented = 0x8001,
    kInvalidParameter = 0x8002,
    kInvalidAddress = 0x8003,
    kWriteProtect = 0x8004,
    kBadAlignment = 0x8005,
    kAccessDenied = 0x8006,
    kBusy = 0x8007,
    kPacketUnavailable = 0x800C,
};
} // namespace gvcp

// The view holds a bare pointer and owns no bytes, so whatever payload points at has to outlive
// it.
struct CommandView {
    std::uint8_t flags = 0;
    std::uint16_t command = 0;
    std::uint16_t requestId = 0;
    const std::uint8_t* payload = nullptr;
    std::size_t length = 0; // payload bytes, from the header
};

// A command needs the key, a full header and a length field that fits the
// datagram. Trailing bytes beyond the length are ignored.
bool decodeCommand(const std::uint8_t* data, std::size_t size, CommandView& out);

// Borrowed like CommandView. ackId carries the request id of the command being answered, which is
// how the sender pairs the two.
struct AckView {
    std::uint16_t status = 0;
    std::uint16_t answer = 0;
    std::uint16_t ackId = 0;
    const std::uint8_t* payload = nullptr;
    std::size_t length = 0;
};

// An acknowledgement must have exactly header + length bytes.
bool decodeAck(const std::uint8_t* data, std::size_t size, AckView& out);

// Both return the datagram size, 0 when it does not fit `capacity`.
std::size_t encodeAck(std::uint8_t* out, std::size_t capacity, std::uint16_t status,
                      std::uint16_t answer, std::uint16_t ackId, const std::uint8_t* payload,
                      std::size_t length);
std::size_t encodeCommand(std::uint8_t* out, std::size_t capacity, std::uint8_t flags,
                          std::uint16_t command, std::uint16_t requestId,
                          const std::uint8_t* payload, std::size_t length);

// A plain value of six bytes that starts as all zeros. The high and low parts split it into 16 and
// 32 bits.
struct MacAddress {
    std::array<std::uint8_t, 6> bytes{};
    std::uint16_t high() const;
    std::uint32_t low() const;
    static MacAddress fromParts(std::uint16_t high, std::uint32_t low);
    std::string text() const; // "02:54:43:00:00:01"
    static bool parse(const std::string& text, MacAddress& out);
    // Defaulted, so two addresses are equal only when all six bytes match.
    bool operator==(const MacAddress&) const = default;
};

// IPv4 addresses travel as host-order integers (192.168.0.1 = 0xC0A80001).
std::string ipText(std::uint32_t address);
bool parseIp(const std::string& text, std::uint32_t& out);

// The strings have no length limit here, but the encoded form is fixed at kDiscoveryPayload bytes,
// so long text cannot travel whole.
struct DiscoveryInfo {
    std::uint16_t versionMajor = 1;
    std::uint16_t versionMinor = 0;
    std::uint32_t deviceMode = 0x80000001u;
    MacAddress mac;
    std::uint32_t ipOptions = 0;
    std::uint32_t ipCurrent = 0;
    std::uint32_t address = 0;
    std::uint32_t netmask = 0;
    std::uint32_t gateway = 0;
    std::string manufacturer;
    std::string model;
    std::string deviceVersion;
    std::string makerInfo;
    std::string serial;
    std::string userName;
};

// An array parameter is really a pointer, so the compiler does not check the size: the caller must
// pass at least 248 writable bytes. The same goes for the other encoders that take a sized array.
void encodeDiscovery(const DiscoveryInfo& info, std::uint8_t out[gvcp::kDiscoveryPayload]);
bool decodeDiscovery(const std::uint8_t* payload, std::size_t length, DiscoveryInfo& out);

struct IpBlock {
    MacAddress mac;
    std::uint32_t supported = 0;
    std::uint32_t flags = 0;
    std::uint32_t address = 0, netmask = 0, gateway = 0;
    std::uint32_t storedAddress = 0, storedNetmask = 0, storedGateway = 0;
};

void encodeIpBlock(const IpBlock& block, std::uint8_t out[gvcp::kIpBlockSize]);
bool decodeIpBlock(const std::uint8_t* payload, std::size_t length, IpBlock& out);

struct MakerBlock {
    std::uint32_t tag = 0;
    MacAddress mac;
    std::uint32_t parameter = 0;
};

void encodeMakerBlock(const MakerBlock& block, std::uint8_t out[gvcp::kMakerBlockSize]);
bool decodeMakerBlock(const std::uint8_t* payload, std::size_t length, MakerBlock& out);

// blockId and the packet numbers correspond to the 16-bit block id and 24-bit packet id that
// gvsp::writeHeader puts in each packet.
struct ResendRequest {
    std::uint16_t channel = 0;
    std::uint16_t blockId = 0;
    std::uint32_t firstPacket = 0;
    std::uint32_t lastPacket = 0;
};

bool decodeResend(const std::uint8_t* payload, std::size_t length, ResendRequest& out);

struct EventEntry {
    std::uint16_t eventId = 0;
    std::uint16_t channel = 0;
    std::uint16_t blockId = 0;
    std::uint64_t timestamp = 0;
};

void encodeEventEntry(const EventEntry& entry, std::uint8_t out[gvcp::kEventEntrySize]);

} // namespace camsim
