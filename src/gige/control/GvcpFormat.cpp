/*
 * Lays out GVCP datagrams in a caller's buffer and reads answers, events and announcements back
 * out of received bytes. The builders share one pattern: check that the datagram fits, write the
 * 8-byte header, then the payload, and return the total size, or 0 with the buffer untouched. The
 * parsers compare the length with what they are about to read and report a short payload through
 * their return value. Nothing here keeps state between calls, so matching an answer to its request
 * is left to the caller, who has the ids from the parsed header.
 */
#include "gige/control/GvcpFormat.h"

#include <algorithm>
#include <cstring>

#include "core/Bytes.h"

namespace gvcp {

namespace {

// The length is cut to 16 bits here, so callers must have passed Fits first, which holds it to
// 540.
void PutHeader(uint8_t* at, uint8_t flags, uint16_t command, uint32_t payloadLength,
               uint16_t requestId)
{
    at[0] = kKey;
    at[1] = flags;
    TcPut16(at + 2, command);
    TcPut16(at + 4, static_cast<uint16_t>(payloadLength));
    TcPut16(at + 6, requestId);
}

bool Fits(uint32_t capacity, uint32_t payloadLength)
{
    // Testing the payload limit first keeps the sum from wrapping. With a capacity of 548 a
    // payload of 540 just fits; with 547 it does not.
    return payloadLength <= kMaxPayload && kHeaderSize + payloadLength <= capacity;
}

void PutMac(uint8_t* at, const Mac& mac)
{
    // Six bytes in all: the upper 16 bits, then the lower 32. GetMac reads the same layout.
    TcPut16(at, mac.high);
    TcPut32(at + 2, mac.low);
}

Mac GetMac(const uint8_t* at)
{
    return Mac{TcGet16(at), TcGet32(at + 2)};
}

// A zero-padded text field copied into a terminated buffer of width + 1.
void CopyText(char* to, const uint8_t* from, uint32_t width)
{
    std::memcpy(to, from, width);
    to[width] = '\0';
}

} // namespace

bool HasMakerPrefix(const Mac& mac)
{
    // One shared bit is enough, not the whole mask: a low part of 0x01000000 passes, 0x04000000
    // does not.
    return mac.high == kVendorOuiHigh && (mac.low & kVendorOuiMask) != 0;
}

// Several wire codes fold into one internal code, so the exact GVCP status cannot be recovered
// from the result. Note the crossed names: the wire's access denied becomes Forbidden, while busy
// becomes AccessDenied.
tTcStatus StatusToInternal(uint16_t status)
{
    switch (status) {
    case kStatusSuccess:
        return tTcStatus::Success;
    case kStatusNotImplemented:
        return tTcStatus::NotSupported;
    case kStatusInvalidParameter:
        return tTcStatus::BadParameter;
    case kStatusInvalidAddress:
        return tTcStatus::InternalFault;
    case kStatusWriteProtect:
        return tTcStatus::Forbidden;
    case kStatusBadAlignment:
        return tTcStatus::InternalFault;
    case kStatusAccessDenied:
        return tTcStatus::Forbidden;
    case kStatusBusy:
        return tTcStatus::AccessDenied;
    case kStatusLocalProblem:
        return tTcStatus::CameraFault;
    case kStatusMessageMismatch:
        return tTcStatus::InternalFault;
    case kStatusInvalidProtocol:
        return tTcStatus::InternalFault;
    case kStatusNoMessage:
        return tTcStatus::Unplugged;
    case kStatusPacketUnavailable:
        return tTcStatus::NotFound;
    case kStatusDataOverrun:
        return tTcStatus::CameraFault;
    case kStatusInvalidHeader:
        return tTcStatus::InternalFault;
    // Unknown codes end here, and so does kStatusCannotBuild, which has no case of its own.
    default:
        return tTcStatus::SystemFailure;
    }
}

bool IsRefusal(tTcStatus result)
{
    // True for results that stand for a definite no from the device. Unplugged (no answer),
    // AccessDenied (device busy) and SystemFailure are left out, so a caller can tell these apart
    // from a refusal.
    return result == tTcStatus::InternalFault || result == tTcStatus::NotSupported ||
           result == tTcStatus::BadParameter || result == tTcStatus::Forbidden ||
           result == tTcStatus::CameraFault || result == tTcStatus::NotFound;
}

uint32_t BuildCommand(uint8_t* buffer, uint32_t capacity, uint8_t flags, uint16_t command,
                      uint16_t requestId, const uint8_t* payload, uint32_t payloadLength)
{
    if (!Fits(capacity, payloadLength))
        return 0;
    PutHeader(buffer, flags, command, payloadLength, requestId);
    // A command without payload may pass a null pointer, as BuildDiscovery does, so the copy is
    // skipped at length 0.
    if (payloadLength > 0)
        std::memcpy(buffer + kHeaderSize, payload, payloadLength);
    return kHeaderSize + payloadLength;
}

uint32_t BuildDiscovery(uint8_t* buffer, uint32_t capacity, uint16_t requestId)
{
    return BuildCommand(buffer, capacity, kFlagAckRequired | kFlagBroadcastAnswer, kDiscoveryCmd,
                        requestId, nullptr, 0);
}

uint32_t BuildReadRegisters(uint8_t* buffer, uint32_t capacity, uint8_t flags, uint16_t requestId,
                            const uint32_t* addresses, uint32_t count)
{
    // A huge count could wrap this product, but the count limit below rejects it before the length
    // is used. The limit of 135 registers gives 540 bytes, exactly the largest payload.
    uint32_t length = count * 4;
    if (count == 0 || count > kMaxReadRegisters || !Fits(capacity, length))
        return 0;
    PutHeader(buffer, flags, kReadRegCmd, length, requestId);
    for (uint32_t i = 0; i < count; ++i)
        TcPut32(buffer + kHeaderSize + 4 * i, addresses[i]);
    return kHeaderSize + length;
}

uint32_t BuildWriteRegisters(uint8_t* buffer, uint32_t capacity, uint8_t flags, uint16_t requestId,
                             const uint32_t* addresses, const uint32_t* values, uint32_t count)
{
    // Each register takes 8 bytes, address then value, so the limit of 67 gives 536 bytes; a 68th
    // would need 544 and exceed the payload limit.
    uint32_t length = count * 8;
    if (count == 0 || count > kMaxWriteRegisters || !Fits(capacity, length))
        return 0;
    PutHeader(buffer, flags, kWriteRegCmd, length, requestId);
    for (uint32_t i = 0; i < count; ++i) {
        TcPut32(buffer + kHeaderSize + 8 * i, addresses[i]);
        TcPut32(buffer + kHeaderSize + 8 * i + 4, values[i]);
    }
    return kHeaderSize + length;
}

uint32_t BuildReadMemory(uint8_t* buffer, uint32_t capacity, uint8_t flags, uint16_t requestId,
                         uint32_t address, uint32_t length)
{
    // The length asked for does not affect this datagram, whose payload is a fixed 8 bytes. It is
    // limited because the answer has to carry the data behind a 4-byte address: 4 + 532 = 536.
    if (length > kMaxMemoryLength || !Fits(capacity, 8))
        return 0;
    PutHeader(buffer, flags, kReadMemCmd, 8, requestId);
    TcPut32(buffer + 8, address);
    TcPut16(buffer + 12, 0);
    TcPut16(buffer + 14, static_cast<uint16_t>(length));
    return 16;
}

uint32_t BuildWriteMemory(uint8_t* buffer, uint32_t capacity, uint8_t flags, uint16_t requestId,
                          uint32_t address, const uint8_t* data, uint32_t length)
{
    // The length limit is tested first, so 4 + length cannot wrap. A length of 0 is accepted and
    // yields a 12-byte datagram.
    if (length > kMaxMemoryLength || !Fits(capacity, 4 + length))
        return 0;
    PutHeader(buffer, flags, kWriteMemCmd, 4 + length, requestId);
    TcPut32(buffer + 8, address);
    if (length > 0)
        std::memcpy(buffer + 12, data, length);
    return 12 + length;
}

uint32_t BuildPacketResend(uint8_t* buffer, uint32_t capacity, uint16_t requestId, uint16_t channel,
                           uint16_t blockId, uint32_t firstPacket, uint32_t lastPacket)
{
    if (!Fits(capacity, kPacketResendSize))
        return 0;
    // Flags of 0 leave out kFlagAckRequired, so the device is not asked to answer a resend
    // request.
    PutHeader(buffer, 0, kPacketResendCmd, kPacketResendSize, requestId);
    uint8_t* payload = buffer + kHeaderSize;
    TcPut16(payload, channel);
    TcPut16(payload + 2, blockId);
    // Packet numbers are written as 24 bits behind a zero byte, filling a 4-byte field each; bits
    // above the 24th are not sent.
    payload[4] = 0;
    TcPut24(payload + 5, firstPacket);
    payload[8] = 0;
    TcPut24(payload + 9, lastPacket);
    return kHeaderSize + kPacketResendSize;
}

uint32_t BuildMakerCommand(uint8_t* buffer, uint32_t capacity, uint8_t flags, uint16_t command,
                           uint16_t requestId, const Mac& target, uint32_t parameter,
                           const uint8_t* data, uint32_t dataLength)
{
    uint32_t length = kMakerBlockSize + dataLength;
    if (!Fits(capacity, length))
        return 0;
    PutHeader(buffer, flags, command, length, requestId);
    uint8_t* block = buffer + kHeaderSize;
    TcPut32(block, kVendorTag);
    TcPut16(block + 4, 0);
    // The target's hardware address travels inside the block, and CheckMakerAnswer expects the
    // answer to name the same device.
    PutMac(block + 6, target);
    TcPut32(block + 12, parameter);
    if (dataLength > 0)
        std::memcpy(block + kMakerBlockSize, data, dataLength);
    return kHeaderSize + length;
}

uint32_t BuildIpConfig(uint8_t* buffer, uint32_t capacity, uint8_t flags, uint16_t command,
                       uint16_t requestId, const IpBlock& block)
{
    if (!Fits(capacity, kIpBlockSize))
        return 0;
    PutHeader(buffer, flags, command, kIpBlockSize, requestId);
    uint8_t* payload = buffer + kHeaderSize;
    TcPut16(payload, 0);
    PutMac(payload + 2, block.mac);
    TcPut32(payload + 8, block.supportedModes);
    TcPut32(payload + 12, block.modeFlags);
    // The addresses are copied byte for byte, without the order conversion the other fields get.
    // ParseIpBlock does the same, so a block that was read can be written back unchanged.
    std::memcpy(payload + 16, block.addresses, sizeof block.addresses);
    return kHeaderSize + kIpBlockSize;
}

uint32_t BuildEventAck(uint8_t* buffer, uint32_t capacity, uint16_t ackId)
{
    if (capacity < kHeaderSize)
        return 0;
    // An acknowledgement opens with its status where a command has key and flags, so PutHeader
    // cannot be used here.
    TcPut16(buffer, kStatusSuccess);
    TcPut16(buffer + 2, kEventAck);
    TcPut16(buffer + 4, 0);
    TcPut16(buffer + 6, ackId);
    return kHeaderSize;
}

bool ParseAckHeader(const uint8_t* datagram, uint32_t size, AckHeader& header)
{
    if (size < kHeaderSize)
        return false;
    header.status = TcGet16(datagram);
    header.answer = TcGet16(datagram + 2);
    header.length = TcGet16(datagram + 4);
    header.ackId = TcGet16(datagram + 6);
    // The datagram must be exactly as long as its header says: length 4 needs 12 bytes, and 13
    // fail. The header is already filled in when this returns false, so its fields count only
    // after true.
    return uint32_t{header.length} + kHeaderSize == size;
}

bool ParseCommandHeader(const uint8_t* datagram, uint32_t size, CommandHeader& header)
{
    if (size < kHeaderSize || datagram[0] != kKey)
        return false;
    header.flags = datagram[1];
    header.command = TcGet16(datagram + 2);
    header.length = TcGet16(datagram + 4);
    header.requestId = TcGet16(datagram + 6);
    return uint32_t{header.length} + kHeaderSize == size;
}

uint32_t ParseReadRegisters(const uint8_t* payload, uint32_t length, uint32_t* values,
                            uint32_t capacity)
{
    // Trailing bytes that make no whole register are dropped: 10 bytes give 2 values. The caller
    // learns of a short answer by comparing the returned count with what it asked for.
    uint32_t count = std::min(length / 4, capacity);
    for (uint32_t i = 0; i < count; ++i)
        values[i] = TcGet32(payload + 4 * i);
    return count;
}

uint32_t ParseWriteRegisters(const uint8_t* payload, uint32_t length, uint32_t sent)
{
    // A single write counts as done without looking at the payload, so an answer lacking the index
    // still succeeds.
    if (sent == 1)
        return 1;
    if (length < 4)
        return 0;
    uint32_t index = TcGet16(payload + 2);
    // The device's index is capped at the number sent, so a caller can use the result as a count
    // within its own arrays.
    return std::min(index, sent);
}

// Unlike ParseWriteRegisters this has no shortcut for a single register: after a refusal, one
// write must not be counted as done unless the index says so.
uint32_t ParseRefusedWrite(const uint8_t* payload, uint32_t length, uint32_t sent)
{
    if (length < 4)
        return 0;
    return std::min<uint32_t>(TcGet16(payload + 2), sent);
}

bool ParseReadMemory(const uint8_t* payload, uint32_t length, uint32_t& address,
                     const uint8_t*& data, uint32_t& dataLength)
{
    if (length < 4)
        return false;
    address = TcGet32(payload);
    // Points into the received datagram instead of copying, so the data lasts only as long as that
    // buffer keeps its contents. The address is handed out for the caller to compare with the one
    // requested.
    data = payload + 4;
    dataLength = length - 4;
    return true;
}

bool ParseDiscovery(const uint8_t* payload, uint32_t length, DiscoveryInfo& info)
{
    // The last field ends at 232 + 16 = 248, so this one test covers every read below. Longer
    // answers are accepted and the excess ignored; on a short one info stays untouched.
    if (length < kDiscoveryAnswerSize)
        return false;
    info.versionMajor = TcGet16(payload);
    info.versionMinor = TcGet16(payload + 2);
    info.deviceMode = TcGet32(payload + 4);
    info.mac = GetMac(payload + 10);
    info.ipSupported = TcGet32(payload + 16);
    info.ipCurrent = TcGet32(payload + 20);
    info.address = TcGet32(payload + 36);
    info.subnet = TcGet32(payload + 52);
    info.gateway = TcGet32(payload + 68);
    CopyText(info.manufacturer, payload + 72, 32);
    CopyText(info.model, payload + 104, 32);
    CopyText(info.deviceVersion, payload + 136, 32);
    CopyText(info.makerInfo, payload + 168, 48);
    CopyText(info.serial, payload + 216, 16);
    CopyText(info.userName, payload + 232, 16);
    return true;
}

uint32_t ParseEvents(const uint8_t* payload, uint32_t length, EventEntry* entries)
{
    // The entries array must have room for kMaxEventEntries, since its size is not passed in.
    // Bytes after the last whole entry are ignored.
    uint32_t count = std::min(length / kEventEntrySize, kMaxEventEntries);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* entry = payload + kEventEntrySize * i;
        entries[i].eventId = TcGet16(entry + 2);
        entries[i].channel = TcGet16(entry + 4);
        entries[i].blockId = TcGet16(entry + 6);
        // The upper half is widened before the shift, as shifting a 32-bit value by 32 is
        // undefined. Halves 1 and 2 give 4294967298.
        entries[i].timestamp = (uint64_t{TcGet32(entry + 8)} << 32) | TcGet32(entry + 12);
    }
    return count;
}

MessageKind ParseMessage(const uint8_t* datagram, uint32_t size, CommandHeader& header,
                         EventEntry* entries, uint32_t& count)
{
    count = 0;
    if (size < kHeaderSize || datagram[0] != kKey)
        return MessageKind::Invalid;
    header.flags = datagram[1];
    header.command = TcGet16(datagram + 2);
    header.length = TcGet16(datagram + 4);
    header.requestId = TcGet16(datagram + 6);
    // More lenient than ParseCommandHeader: bytes beyond the announced length are tolerated, and
    // the event parser gets the header's length, not the datagram's size.
    if (uint32_t{header.length} + kHeaderSize > size)
        return MessageKind::Invalid; // cut on the way, or lying: nothing is read
    switch (header.command) {
    case kEventCmd:
        count = ParseEvents(datagram + kHeaderSize, header.length, entries);
        // Nothing to hand on: an empty delivery would still reach the
        // application's callback.
        return count == 0 ? MessageKind::Invalid : MessageKind::Event;
    case kEventDataCmd:
        // The count stays 0 for this kind, so the caller has to take the payload from the datagram
        // itself.
        return MessageKind::EventData;
    default:
        return MessageKind::Other;
    }
}

MakerAnswer CheckMakerAnswer(const uint8_t* payload, uint32_t length, const Mac& expected,
                             uint32_t expectedDataLength, uint16_t answerCode)
{
    // A data command that expects nothing may be answered with no payload.
    if (length == 0 && expectedDataLength == 0 && answerCode == kMakerDataAck)
        return MakerAnswer::Accept;
    // This comes before the tag and address are read, so 16 bytes are present by then. With 4 data
    // bytes expected, only a length of 20 passes; an empty kMakerAck answer is WrongLength even
    // when no data is expected.
    if (length != kMakerBlockSize + expectedDataLength)
        return MakerAnswer::WrongLength;
    // A block with another tag or from another device gets its own verdict, distinct from a
    // malformed answer, so the caller can go on waiting.
    if (TcGet32(payload) != kVendorTag || !(GetMac(payload + 6) == expected))
        return MakerAnswer::Ignore;
    return MakerAnswer::Accept;
}

bool ParseIpBlock(const uint8_t* payload, uint32_t length, IpBlock& block)
{
    if (length < kIpBlockSize)
        return false;
    block.mac = GetMac(payload + 2);
    block.supportedModes = TcGet32(payload + 8);
    block.modeFlags = TcGet32(payload + 12);
    std::memcpy(block.addresses, payload + 16, sizeof block.addresses);
    return true;
}

bool ParseLoaderAnnouncement(const uint8_t* datagram, uint32_t size,
                             LoaderAnnouncement& announcement)
{
    CommandHeader header;
    // The order matters: the header's command and length mean something only once the parse has
    // succeeded, and the minimum length covers the fixed offsets read below.
    if (!ParseCommandHeader(datagram, size, header) || header.command != kLoaderAnnounce ||
        header.length < kMakerBlockSize)
        return false;
    const uint8_t* block = datagram + kHeaderSize;
    if (TcGet32(block) != kVendorTag)
        return false;
    announcement.mac = GetMac(block + 6);
    announcement.parameter = TcGet32(block + 12);
    // The broadcast flag is read in reverse: a loader that leaves 0x10 clear is taken to answer by
    // unicast.
    announcement.answersByUnicast = (header.flags & kFlagBroadcastAnswer) == 0;
    return true;
}

} // namespace gvcp
