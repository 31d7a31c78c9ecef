/*
 * Converts between GVCP datagrams and plain structs, and between MAC or IP addresses and text.
 * Commands and acks share one header layout: two bytes that differ by kind, a 16-bit code, the
 * payload length and an id, all big-endian. A receiver first splits a datagram into header fields
 * and payload, then hands the payload to the decoder for its block. The block decoders check the
 * length before they read and leave the output untouched when they return false. Block encoders
 * write a fixed size, so the caller's buffer must hold all of it.
 */
#include "GvcpCodec.h"

#include "Bytes.h"

#include <cstdio>
#include <cstring>

namespace camsim {

bool decodeCommand(const std::uint8_t* data, std::size_t size, CommandView& out)
{
    if (size < gvcp::kHeaderSize || data[0] != gvcp::kKey)
        return false;
    // The length field counts the payload without the header. Bytes after the payload are
    // tolerated here, whereas decodeAck wants an exact fit.
    const std::size_t length = getBe16(data + 4);
    if (gvcp::kHeaderSize + length > size)
        return false;
    out.flags = data[1];
    out.command = getBe16(data + 2);
    out.requestId = getBe16(data + 6);
    // Points into the caller's datagram, so the view is valid only as long as that buffer is.
    out.payload = data + gvcp::kHeaderSize;
    out.length = length;
    return true;
}

bool decodeAck(const std::uint8_t* data, std::size_t size, AckView& out)
{
    // There is no key byte to test: an ack starts with its 16-bit status where a command has key
    // and flags.
    if (size < gvcp::kHeaderSize)
        return false;
    const std::size_t length = getBe16(data + 4);
    if (gvcp::kHeaderSize + length != size)
        return false;
    out.status = getBe16(data);
    out.answer = getBe16(data + 2);
    out.ackId = getBe16(data + 6);
    out.payload = data + gvcp::kHeaderSize;
    out.length = length;
    return true;
}

namespace {
std::size_t encodeFrame(std::uint8_t* out, std::size_t capacity, std::uint16_t first,
                        std::uint16_t code, std::uint16_t id, const std::uint8_t* payload,
                        std::size_t length)
{
    // The length must fit its 16-bit field as well as the buffer. Returning 0 means nothing was
    // written, and a real frame is never that short because it has a header.
    if (length > 0xFFFF || gvcp::kHeaderSize + length > capacity)
        return 0;
    putBe16(out, first);
    putBe16(out + 2, code);
    putBe16(out + 4, static_cast<std::uint16_t>(length));
    putBe16(out + 6, id);
    // An empty payload may come with a null pointer, which memcpy must not be given.
    if (length != 0)
        std::memcpy(out + gvcp::kHeaderSize, payload, length);
    return gvcp::kHeaderSize + length;
}

// Zero-fills the field, then copies what fits. A text as long as the field or longer has no
// terminator: 20 characters in a 16-byte field leave the first 16. getText therefore stops at the
// width as well as at a NUL.
void putText(std::uint8_t* out, std::size_t width, const std::string& text)
{
    std::memset(out, 0, width);
    std::memcpy(out, text.data(), std::min(text.size(), width));
}

std::string getText(const std::uint8_t* in, std::size_t width)
{
    std::size_t n = 0;
    while (n < width && in[n] != 0)
        ++n;
    return std::string(reinterpret_cast<const char*>(in), n);
}
} // namespace

std::size_t encodeAck(std::uint8_t* out, std::size_t capacity, std::uint16_t status,
                      std::uint16_t answer, std::uint16_t ackId, const std::uint8_t* payload,
                      std::size_t length)
{
    return encodeFrame(out, capacity, status, answer, ackId, payload, length);
}

std::size_t encodeCommand(std::uint8_t* out, std::size_t capacity, std::uint8_t flags,
                          std::uint16_t command, std::uint16_t requestId,
                          const std::uint8_t* payload, std::size_t length)
{
    // Stored big-endian, the key lands in byte 0 and the flags in byte 1, where decodeCommand
    // looks for them.
    const auto first = static_cast<std::uint16_t>((gvcp::kKey << 8) | flags);
    return encodeFrame(out, capacity, first, command, requestId, payload, length);
}

// The first two bytes as a number, with low() giving the other four: 02:11:22:33:44:55 splits into
// 0x0211 and 0x22334455. fromParts is the inverse.
std::uint16_t MacAddress::high() const
{
    return getBe16(bytes.data());
}

std::uint32_t MacAddress::low() const
{
    return getBe32(bytes.data() + 2);
}

MacAddress MacAddress::fromParts(std::uint16_t high, std::uint32_t low)
{
    MacAddress mac;
    putBe16(mac.bytes.data(), high);
    putBe32(mac.bytes.data() + 2, low);
    return mac;
}

std::string MacAddress::text() const
{
    // Six pairs of digits, five colons and the NUL make 18.
    char buffer[18];
    std::snprintf(buffer, sizeof buffer, "%02x:%02x:%02x:%02x:%02x:%02x", bytes[0], bytes[1],
                  bytes[2], bytes[3], bytes[4], bytes[5]);
    return buffer;
}

bool MacAddress::parse(const std::string& text, MacAddress& out)
{
    unsigned v[6];
    char tail = 0;
    // The extra %c catches trailing text: anything after the sixth group raises the count to 7 and
    // the parse fails.
    if (std::sscanf(text.c_str(), "%x:%x:%x:%x:%x:%x%c", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5],
                    &tail) != 6)
        return false;
    for (int i = 0; i < 6; ++i) {
        if (v[i] > 0xFF)
            return false;
        out.bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v[i]);
    }
    return true;
}

std::string ipText(std::uint32_t a)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%u.%u.%u.%u", a >> 24, (a >> 16) & 0xFF, (a >> 8) & 0xFF,
                  a & 0xFF);
    return buffer;
}

bool parseIp(const std::string& text, std::uint32_t& out)
{
    unsigned v[4];
    char tail = 0;
    if (std::sscanf(text.c_str(), "%u.%u.%u.%u%c", &v[0], &v[1], &v[2], &v[3], &tail) != 4)
        return false;
    std::uint32_t a = 0;
    for (unsigned part : v) {
        if (part > 255)
            return false;
        a = (a << 8) | part;
    }
    out = a;
    return true;
}

void encodeDiscovery(const DiscoveryInfo& info, std::uint8_t out[gvcp::kDiscoveryPayload])
{
    // Clears the gaps between fields, such as bytes 8 to 9 and 24 to 35, so they go out as zeros
    // and not as old buffer contents.
    std::memset(out, 0, gvcp::kDiscoveryPayload);
    putBe16(out + 0, info.versionMajor);
    putBe16(out + 2, info.versionMinor);
    putBe32(out + 4, info.deviceMode);
    putBe16(out + 10, info.mac.high());
    putBe32(out + 12, info.mac.low());
    putBe32(out + 16, info.ipOptions);
    putBe32(out + 20, info.ipCurrent);
    // Address, netmask and gateway each take the last four bytes of a 16-byte slot, hence the
    // steps from 36 to 52 to 68.
    putBe32(out + 36, info.address);
    putBe32(out + 52, info.netmask);
    putBe32(out + 68, info.gateway);
    putText(out + 72, 32, info.manufacturer);
    putText(out + 104, 32, info.model);
    putText(out + 136, 32, info.deviceVersion);
    putText(out + 168, 48, info.makerInfo);
    putText(out + 216, 16, info.serial);
    putText(out + 232, 16, info.userName);
}

bool decodeDiscovery(const std::uint8_t* p, std::size_t length, DiscoveryInfo& out)
{
    // A longer payload is accepted and its tail ignored. Offsets and text widths below must stay
    // in step with encodeDiscovery.
    if (length < gvcp::kDiscoveryPayload)
        return false;
    out.versionMajor = getBe16(p);
    out.versionMinor = getBe16(p + 2);
    out.deviceMode = getBe32(p + 4);
    out.mac = MacAddress::fromParts(getBe16(p + 10), getBe32(p + 12));
    out.ipOptions = getBe32(p + 16);
    out.ipCurrent = getBe32(p + 20);
    out.address = getBe32(p + 36);
    out.netmask = getBe32(p + 52);
    out.gateway = getBe32(p + 68);
    out.manufacturer = getText(p + 72, 32);
    out.model = getText(p + 104, 32);
    out.deviceVersion = getText(p + 136, 32);
    out.makerInfo = getText(p + 168, 48);
    out.serial = getText(p + 216, 16);
    out.userName = getText(p + 232, 16);
    return true;
}

void encodeIpBlock(const IpBlock& b, std::uint8_t out[gvcp::kIpBlockSize])
{
    std::memset(out, 0, gvcp::kIpBlockSize);
    // The MAC's high half sits in the lower two bytes of the first word, so bytes 0 and 1 stay
    // zero.
    putBe16(out + 2, b.mac.high());
    putBe32(out + 4, b.mac.low());
    putBe32(out + 8, b.supported);
    putBe32(out + 12, b.flags);
    putBe32(out + 16, b.address);
    putBe32(out + 20, b.netmask);
    putBe32(out + 24, b.gateway);
    putBe32(out + 28, b.storedAddress);
    putBe32(out + 32, b.storedNetmask);
    putBe32(out + 36, b.storedGateway);
}

bool decodeIpBlock(const std::uint8_t* p, std::size_t length, IpBlock& out)
{
    if (length < gvcp::kIpBlockSize)
        return false;
    out.mac = MacAddress::fromParts(getBe16(p + 2), getBe32(p + 4));
    out.supported = getBe32(p + 8);
    out.flags = getBe32(p + 12);
    out.address = getBe32(p + 16);
    out.netmask = getBe32(p + 20);
    out.gateway = getBe32(p + 24);
    out.storedAddress = getBe32(p + 28);
    out.storedNetmask = getBe32(p + 32);
    out.storedGateway = getBe32(p + 36);
    return true;
}

void encodeMakerBlock(const MakerBlock& b, std::uint8_t out[gvcp::kMakerBlockSize])
{
    std::memset(out, 0, gvcp::kMakerBlockSize);
    putBe32(out, b.tag);
    // Bytes 4 and 5 stay zero; the MAC fills 6 to 11, directly before the parameter.
    putBe16(out + 6, b.mac.high());
    putBe32(out + 8, b.mac.low());
    putBe32(out + 12, b.parameter);
}

bool decodeMakerBlock(const std::uint8_t* p, std::size_t length, MakerBlock& out)
{
    if (length < gvcp::kMakerBlockSize)
        return false;
    out.tag = getBe32(p);
    out.mac = MacAddress::fromParts(getBe16(p + 6), getBe32(p + 8));
    out.parameter = getBe32(p + 12);
    return true;
}

bool decodeResend(const std::uint8_t* p, std::size_t length, ResendRequest& out)
{
    if (length < 12)
        return false;
    out.channel = getBe16(p);
    out.blockId = getBe16(p + 2);
    // Packet ids are 24 bits wide in the low bytes of a 32-bit word; bytes 4 and 8 are skipped, so
    // whatever they hold has no effect.
    out.firstPacket = getBe24(p + 5);
    out.lastPacket = getBe24(p + 9);
    return true;
}

void encodeEventEntry(const EventEntry& e, std::uint8_t out[gvcp::kEventEntrySize])
{
    std::memset(out, 0, gvcp::kEventEntrySize);
    putBe16(out + 2, e.eventId);
    putBe16(out + 4, e.channel);
    putBe16(out + 6, e.blockId);
    // The 64-bit timestamp goes out as two words, high one first: 0x123456789 becomes 0x00000001
    // and then 0x23456789.
    putBe32(out + 8, static_cast<std::uint32_t>(e.timestamp >> 32));
    putBe32(out + 12, static_cast<std::uint32_t>(e.timestamp));
}

} // namespace camsim
